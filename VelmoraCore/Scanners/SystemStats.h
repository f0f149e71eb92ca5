// SystemStats.h: samples of the machine's memory, CPU and processes for the monitor and overview pages.
//
// read() takes one sample of memory figures, CPU tick counters and the
// memory-pressure level; cpu(since:) turns two samples into a load between
// 0 and 1; processes() lists the running processes through "/bin/ps". None
// keeps state or throws: what cannot be read gives zero figures, no
// pressure level or an empty or shorter list.
#pragma once

#include "Platform/KernelStatistics.h"
#include "Platform/ProcessRunner.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

inline constexpr std::string_view kPs = "/bin/ps";

struct ProcessUsage {
    std::int32_t pid = 0;
    std::uint32_t uid = 0;
    double cpu = 0;          // percent of one core, as ps reports it; may exceed 100
    std::int64_t bytes = 0;  // resident memory
    std::string path;        // the command as ps reports it, trimmed

    // The last path component of `path`.
    [[nodiscard]] std::string name() const;

    friend bool operator==(const ProcessUsage&, const ProcessUsage&) = default;
};

struct SystemStats {
    // The kernel's memory-pressure levels with their raw values.
    enum class Pressure : std::int32_t { normal = 1, warning = 2, critical = 4 };

    std::int64_t total = 0;       // physical memory, bytes
    std::int64_t used = 0;        // bytes in use
    std::int64_t compressed = 0;  // bytes held compressed
    std::int64_t cached = 0;      // file-backed memory the kernel can drop, bytes
    std::int64_t swap = 0;        // swap space in use, bytes
    std::optional<Pressure> pressure;
    std::vector<std::uint32_t> cpuTicks;  // user, system, idle, nice

    // The case for 1, 2 and 4; nothing for any other value.
    [[nodiscard]] static std::optional<Pressure> pressureFromRawValue(std::int32_t raw);

    // One sample of the running system; tests give a folder of kernel files as `root`.
    [[nodiscard]] static SystemStats read(const std::string& root = kProcRoot);

    // The busy share of the CPU between `earlier` and this sample, 0 to 1;
    // 0 when either sample lacks its four counters or no tick passed.
    [[nodiscard]] double cpu(const SystemStats& earlier) const;

    // Every process "/bin/ps -axo pid=,uid=,pcpu=,rss=,comm=" lists, in its
    // order, run through `run`; lines that do not parse are left out.
    [[nodiscard]] static std::vector<ProcessUsage> processes(const ProcessRunner& run);

    friend bool operator==(const SystemStats&, const SystemStats&) = default;
};

} // namespace velmora
