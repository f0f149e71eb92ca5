/*
 * Turns kernel figures and the text of ps into plain values. The tick counters are running totals,
 * so one sample says nothing about the current load: a caller keeps an older SystemStats from
 * read() and hands it to cpu() of a newer one. processes() needs neither sample; it passes each
 * output line through splitLine() and parseLine(), which yields a complete record or drops the
 * line.
 */
#include "Scanners/SystemStats.h"

#include "Support/PathText.h"
#include "Support/TextPieces.h"
#include "Support/WholeNumber.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora {
namespace {

constexpr std::size_t kFieldsBeforeCommand = 4;

// Four blank-separated fields, then the rest of the line after the blank that
// ends the fourth: the command, whose own blanks are kept.
std::vector<std::string_view> splitLine(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t position = 0;
    while (fields.size() < kFieldsBeforeCommand) {
        position = line.find_first_not_of(' ', position);
        if (position == std::string_view::npos) return fields;
        // When the field runs to the end of the line, find() gives npos; min() turns that into the
        // line's length, and the next search then finds nothing and returns.
        const std::size_t end = std::min(line.find(' ', position), line.size());
        fields.push_back(line.substr(position, end - position));
        position = end;
    }
    // Here position is at the blank after the fourth field, or at the end of the line. "1 0 0.5
    // 2048 /bin/a b" gives "/bin/a b" as fifth piece; with no command there are only four pieces
    // and parseLine() rejects the line.
    if (position + 1 < line.size()) fields.push_back(line.substr(position + 1));
    return fields;
}

std::optional<ProcessUsage> parseLine(std::string_view line) {
    const std::vector<std::string_view> fields = splitLine(line);
    if (fields.size() != kFieldsBeforeCommand + 1) return std::nullopt;
    const auto pid = parseWhole<std::int32_t>(fields[0]);
    const auto uid = parseWhole<std::uint32_t>(fields[1]);
    // ps prints the share with the decimal comma of the user's locale where it has one.
    std::string share(fields[2]);
    std::ranges::replace(share, ',', '.');
    const auto cpu = parseWhole<double>(share);
    const auto kibibytes = parseWhole<std::int64_t>(fields[3]);
    // A share that is no finite number would break any ordering of the list by CPU.
    if (!pid || !uid || !cpu || !std::isfinite(*cpu) || !kibibytes) return std::nullopt;
    // Tested before multiplying, because signed overflow is undefined. The division rounds towards
    // zero, so whatever passes still fits after the multiplication by 1024.
    if (*kibibytes > std::numeric_limits<std::int64_t>::max() / 1024 ||
        *kibibytes < std::numeric_limits<std::int64_t>::min() / 1024)
        return std::nullopt;
    // The fields are views into the output of ps, so the path is copied to outlive it.
    return ProcessUsage{*pid, *uid, *cpu, *kibibytes * 1024, std::string(trimmed(fields[4], " \t\n\r\v\f"))};
}

} // namespace

std::string ProcessUsage::name() const { return lastPathComponent(path); }

std::optional<SystemStats::Pressure> SystemStats::pressureFromRawValue(std::int32_t raw) {
    // A plain cast would let values such as 0 or 3 through as a Pressure that has no named case.
    switch (raw) {
    case 1: return Pressure::normal;
    case 2: return Pressure::warning;
    case 4: return Pressure::critical;
    default: return std::nullopt;
    }
}

SystemStats SystemStats::read(const std::string& root) {
    const MemoryFigures memory = readMemoryFigures(root);
    const std::array<std::uint32_t, 4> ticks = readCpuTicks(root);
    const std::optional<std::int32_t> level = readPressureLevel(root);
    SystemStats stats;
    stats.total = memory.total;
    stats.used = memory.used;
    stats.compressed = memory.compressed;
    stats.cached = memory.cached;
    stats.swap = memory.swap;
    // A level that could not be read and one without a case both end as no pressure.
    stats.pressure = level ? pressureFromRawValue(*level) : std::nullopt;
    stats.cpuTicks.assign(ticks.begin(), ticks.end());
    return stats;
}

double SystemStats::cpu(const SystemStats& earlier) const {
    constexpr std::size_t kCounters = 4;
    constexpr std::size_t kIdle = 2;
    // A default-constructed sample has no counters, so comparing with it gives 0 instead of
    // reading past the end.
    if (cpuTicks.size() != kCounters || earlier.cpuTicks.size() != kCounters) return 0;
    double sum = 0;
    double idle = 0;
    for (std::size_t i = 0; i < kCounters; ++i) {
        // Unsigned subtraction: a counter that wrapped past 2³² still gives its true delta.
        const std::uint32_t delta = cpuTicks[i] - earlier.cpuTicks[i];
        sum += static_cast<double>(delta);
        if (i == kIdle) idle = static_cast<double>(delta);
    }
    if (!(sum > 0)) return 0;
    // With deltas of 30, 10, 60 and 0 the sum is 100 and idle is 60, which gives 0.4.
    return 1 - idle / sum;
}

std::vector<ProcessUsage> SystemStats::processes(const ProcessRunner& run) {
    // The result has to outlive the loop, since the lines are views into its output.
    const RunResult result = run(std::string(kPs), {"-axo", "pid=,uid=,pcpu=,rss=,comm="});
    std::vector<ProcessUsage> list;
    for (const std::string_view line : nonEmptyPieces(result.output, "\n"))
        if (auto usage = parseLine(line)) list.push_back(std::move(*usage));
    return list;
}

} // namespace velmora
