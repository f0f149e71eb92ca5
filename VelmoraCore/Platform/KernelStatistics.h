// KernelStatistics.h: the machine's memory, CPU and memory-pressure figures, as /proc reports them.
//
// Each reader takes the folder the kernel's files are read from (kProcRoot
// for the running system, a folder of fixture files in tests), reads one
// file and keeps no state. None throws: a file that cannot be read or
// parsed gives zero figures, zero ticks or no pressure level.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace velmora {

inline constexpr const char* kProcRoot = "/proc";

struct MemoryFigures {
    std::int64_t total = 0;       // MemTotal
    std::int64_t used = 0;        // MemTotal − MemAvailable
    std::int64_t compressed = 0;  // Zswap: the compressed pool
    std::int64_t cached = 0;      // Cached + Buffers − Shmem
    std::int64_t swap = 0;        // SwapTotal − SwapFree

    friend bool operator==(const MemoryFigures&, const MemoryFigures&) = default;
};

// From root + "/meminfo", in bytes. A figure whose lines are missing is 0;
// none is ever negative.
[[nodiscard]] MemoryFigures readMemoryFigures(const std::string& root);

// The machine's CPU tick counters from the "cpu" line of root + "/stat", in
// the order user, system, idle, nice, each cut to its low 32 bits (counts
// that wrap are handled by whoever subtracts two samples). All zero when
// the line cannot be read.
[[nodiscard]] std::array<std::uint32_t, 4> readCpuTicks(const std::string& root);

// The memory-pressure level from root + "/pressure/memory" as a raw level:
// 4 (critical) when for at least 10 % of the last ten seconds every task
// waited for memory ("full avg10"), 2 (warning) when some did ("some
// avg10"), else 1 (normal). Nothing when the file cannot be read or parsed,
// as on a kernel without pressure stall information.
[[nodiscard]] std::optional<std::int32_t> readPressureLevel(const std::string& root);

} // namespace velmora
