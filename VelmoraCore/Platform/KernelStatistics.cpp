#include "Platform/KernelStatistics.h"

#include "Platform/RegularFile.h"
#include "Support/TextPieces.h"
#include "Support/WholeNumber.h"

#include <fcntl.h>

#include <limits>
#include <map>
#include <string_view>
#include <vector>

namespace velmora {
namespace {

// /proc/stat carries a line per interrupt source after the CPU lines, which
// on a large machine runs to hundreds of kilobytes.
constexpr std::size_t kStatLimit = 16 * 1024 * 1024;
constexpr std::size_t kSmallFileLimit = 1024 * 1024;
constexpr std::string_view kBlanks = " \t";

std::optional<std::string> readKernelFile(const std::string& path, std::size_t limit) {
    auto text = readRegularFile(AT_FDCWD, path, limit, FinalLink::follow);
    if (!text) return std::nullopt;
    return std::move(*text);
}

// "MemTotal:       24682084 kB" → bytes by key. A value too large for bytes is left out.
std::map<std::string, std::int64_t, std::less<>> memoryTable(std::string_view text) {
    std::map<std::string, std::int64_t, std::less<>> table;
    for (const std::string_view line : nonEmptyPieces(text, "\n")) {
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::vector<std::string_view> parts = nonEmptyPieces(line.substr(colon + 1), kBlanks);
        if (parts.empty() || parts.size() > 2) continue;
        const auto value = parseWhole<std::int64_t>(parts[0]);
        if (!value || *value < 0) continue;
        std::int64_t unit = 1;
        if (parts.size() == 2) {
            if (parts[1] != "kB") continue;
            unit = 1024;
        }
        if (*value > std::numeric_limits<std::int64_t>::max() / unit) continue;
        table.emplace(std::string(line.substr(0, colon)), *value * unit);
    }
    return table;
}

std::int64_t figure(const std::map<std::string, std::int64_t, std::less<>>& table, std::string_view key) {
    const auto found = table.find(key);
    return found == table.end() ? 0 : found->second;
}

// a − b where both lines are there, never below 0.
std::int64_t difference(const std::map<std::string, std::int64_t, std::less<>>& table, std::string_view a,
                        std::string_view b) {
    if (!table.contains(a) || !table.contains(b)) return 0;
    return std::max<std::int64_t>(figure(table, a) - figure(table, b), 0);
}

} // namespace

MemoryFigures readMemoryFigures(const std::string& root) {
    const std::optional<std::string> text = readKernelFile(root + "/meminfo", kSmallFileLimit);
    if (!text) return {};
    const auto table = memoryTable(*text);
    MemoryFigures figures;
    figures.total = figure(table, "MemTotal");
    figures.used = difference(table, "MemTotal", "MemAvailable");
    figures.compressed = figure(table, "Zswap");
    // Shared memory is counted in Cached but cannot be dropped like file pages can.
    figures.cached =
        std::max<std::int64_t>(figure(table, "Cached") + figure(table, "Buffers") - figure(table, "Shmem"), 0);
    figures.swap = difference(table, "SwapTotal", "SwapFree");
    return figures;
}

std::array<std::uint32_t, 4> readCpuTicks(const std::string& root) {
    const std::optional<std::string> text = readKernelFile(root + "/stat", kStatLimit);
    if (!text) return {};
    for (const std::string_view line : nonEmptyPieces(*text, "\n")) {
        const std::vector<std::string_view> parts = nonEmptyPieces(line, kBlanks);
        if (parts.empty() || parts[0] != "cpu") continue;
        // user nice system idle iowait irq softirq steal guest guest_nice; the
        // guest times are already part of user and nice.
        std::array<std::uint64_t, 8> ticks{};
        if (parts.size() < 5) return {};
        for (std::size_t i = 0; i < ticks.size() && i + 1 < parts.size(); ++i) {
            const auto value = parseWhole<std::uint64_t>(parts[i + 1]);
            if (!value) return {};
            ticks[i] = *value;
        }
        const auto [user, nice, system, idle, iowait, irq, softirq, steal] = ticks;
        // Time spent waiting for the disk is idle time of the CPU; interrupt
        // handling and time taken by the hypervisor are not.
        return {static_cast<std::uint32_t>(user), static_cast<std::uint32_t>(system + irq + softirq + steal),
                static_cast<std::uint32_t>(idle + iowait), static_cast<std::uint32_t>(nice)};
    }
    return {};
}

std::optional<std::int32_t> readPressureLevel(const std::string& root) {
    const std::optional<std::string> text = readKernelFile(root + "/pressure/memory", kSmallFileLimit);
    if (!text) return std::nullopt;
    std::optional<double> some;
    std::optional<double> full;
    for (const std::string_view line : nonEmptyPieces(*text, "\n")) {
        const std::vector<std::string_view> parts = nonEmptyPieces(line, kBlanks);
        if (parts.size() < 2 || !parts[1].starts_with("avg10=")) continue;
        const std::string_view number = parts[1].substr(6);
        const auto value = parseWhole<double>(number);
        if (!value) return std::nullopt;
        if (parts[0] == "some") some = *value;
        if (parts[0] == "full") full = *value;
    }
    if (!some) return std::nullopt;
    constexpr double kBusyShare = 10.0;  // percent of the last ten seconds
    if (full && *full >= kBusyShare) return 4;
    if (*some >= kBusyShare) return 2;
    return 1;
}

} // namespace velmora
