/*
 * Turns process and pressure samples into the order, texts and colours that the monitor and the
 * overview put on screen. Nothing is kept between calls: the row's title and its quit request both
 * start by matching the process to an application by pid. Labels are translated under the context
 * of the page that shows them, and a missing pressure sample gets a neutral label in the secondary
 * text colour.
 */
#include "Pages/Activity/MonitorRows.h"

#include "Theme/Theme.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

QString monitorText(const char* text) { return QCoreApplication::translate("MonitorView", text); }

// The result points into `applications`, so it must not outlive that vector; null means that no
// entry has this pid.
const RunningApplication* applicationOf(std::int32_t pid, const std::vector<RunningApplication>& applications) {
    const auto found = std::ranges::find(applications, pid, &RunningApplication::pid);
    return found == applications.end() ? nullptr : &*found;
}

} // namespace

std::vector<ProcessUsage> sortedProcesses(const std::vector<ProcessUsage>& top, bool byMemory) {
    std::vector<ProcessUsage> rows = top;
    if (byMemory)
        std::ranges::stable_sort(rows, std::greater<>{}, &ProcessUsage::bytes);
    else
        std::ranges::stable_sort(rows, [](double a, double b) { return a > b; }, &ProcessUsage::cpu);
    // Cutting after the sort keeps the busiest: a sample of 40 loses its last 15 rows, one of 10
    // stays whole.
    if (rows.size() > kShownProcesses) rows.resize(kShownProcesses);
    return rows;
}

std::optional<RunningApp> quitRequest(const ProcessUsage& process, const std::vector<RunningApplication>& applications,
                                      std::uint32_t currentUser, std::int32_t ownPid) {
    const RunningApplication* app = applicationOf(process.pid, applications);
    if (!app || process.uid != currentUser || process.pid == ownPid) return std::nullopt;
    if (app->bundleIdentifier == "com.apple.finder") return std::nullopt;
    return RunningApp{process.pid, app->name.empty() ? "?" : app->name, process.bytes, app->executable};
}

QString processTitle(const ProcessUsage& process, const std::vector<RunningApplication>& applications) {
    const RunningApplication* app = applicationOf(process.pid, applications);
    return QString::fromStdString(app && !app->name.empty() ? app->name : process.name());
}

PressureLook monitorPressure(const std::optional<SystemStats>& stats) {
    if (!stats || !stats->pressure) return {monitorText("Nevím"), Theme::textSecondary()};
    switch (*stats->pressure) {
    case SystemStats::Pressure::normal: return {monitorText("V pořádku"), Theme::success()};
    case SystemStats::Pressure::warning: return {monitorText("Zvýšený"), Theme::warning()};
    case SystemStats::Pressure::critical: return {monitorText("Kritický"), Theme::danger()};
    }
    // Reached when the pressure holds a value outside the three enumerators; it then looks like a
    // missing sample.
    return {monitorText("Nevím"), Theme::textSecondary()};
}

PressureLook overviewPressure(const std::optional<SystemStats>& stats) {
    const auto local = [](const char* text) { return QCoreApplication::translate("OverviewView", text); };
    if (!stats || !stats->pressure) return {QStringLiteral("–"), Theme::textSecondary()};
    switch (*stats->pressure) {
    case SystemStats::Pressure::normal: return {local("Nízký"), Theme::success()};
    case SystemStats::Pressure::warning: return {local("Zvýšený"), Theme::warning()};
    case SystemStats::Pressure::critical: return {local("Kritický"), Theme::danger()};
    }
    return {QStringLiteral("–"), Theme::textSecondary()};
}

QString percentText(double fraction) {
    // NaN and infinity become 0 before the rounding. A fraction of 0.256 gives 25.6 and then 26,
    // and the no-break space keeps number and sign on one line.
    if (!std::isfinite(fraction)) fraction = 0;
    return QLocale().toString(std::round(fraction * 100), 'f', 0) + QChar(0x00A0) + QLatin1Char('%');
}

} // namespace velmora
