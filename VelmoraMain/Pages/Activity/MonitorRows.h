// MonitorRows.h: what the monitor's process list and tiles show, as plain functions.
//
// sortedProcesses() orders a process sample for the list: busiest first by
// processor or by memory, equal keys in the order the process table gave,
// at most 25 rows. quitRequest() answers the application a row may offer
// to quit, or nothing when the row gets no quit button. The pressure looks
// give the tile's label and colour for a sample.
#pragma once

#include "Model/RunningApp.h"
#include "Scanners/SystemStats.h"
#include "Services/Workspace.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace velmora {

inline constexpr std::size_t kShownProcesses = 25;

[[nodiscard]] std::vector<ProcessUsage> sortedProcesses(const std::vector<ProcessUsage>& top, bool byMemory);

// The running regular application of the row's process, its owner and
// this app's own process decide: only an application of the current user
// that is neither this app nor the Finder may be quit. The request carries
// the application's name ("?" without one) and the row's memory.
[[nodiscard]] std::optional<RunningApp> quitRequest(const ProcessUsage& process,
                                                    const std::vector<RunningApplication>& applications,
                                                    std::uint32_t currentUser, std::int32_t ownPid);

// The row's title: the application's name, else the executable's.
[[nodiscard]] QString processTitle(const ProcessUsage& process, const std::vector<RunningApplication>& applications);

struct PressureLook {
    QString label;
    QColor color;
};

// The monitor's words: "V pořádku", "Zvýšený", "Kritický", "Nevím".
[[nodiscard]] PressureLook monitorPressure(const std::optional<SystemStats>& stats);
// The overview's words: "Nízký", "Zvýšený", "Kritický", "–".
[[nodiscard]] PressureLook overviewPressure(const std::optional<SystemStats>& stats);

// A fraction as a whole percentage in the default locale ("25 %").
[[nodiscard]] QString percentText(double fraction);

} // namespace velmora
