/*
 * Turns the text files of one process folder into a name, a user and a byte count. Each file goes
 * through one size-limited read, and small parsers then pick single values out of the text. The
 * full details need both stat and status to be read and parsed, while a footprint that fails
 * becomes 0. The files are read one after another, so the values need not describe the same
 * instant.
 */
#include "Platform/ProcessDetails.h"

#include "Platform/ProcessTable.h"
#include "Platform/RegularFile.h"
#include "Support/WholeNumber.h"

#include <fcntl.h>

#include <limits>
#include <sstream>
#include <string_view>

namespace velmora {
namespace {

constexpr std::size_t kFileLimit = 1024 * 1024;

std::optional<std::string> readProcessFile(std::int32_t pid, const std::string& root, std::string_view entry) {
    if (pid <= 0) return std::nullopt;
    auto text = readRegularFile(AT_FDCWD, root + "/" + std::to_string(pid) + "/" + std::string(entry), kFileLimit,
                                FinalLink::follow);
    if (!text) return std::nullopt;
    return std::move(*text);
}

// The value of a "Key:   123 kB" line in bytes.
std::optional<std::int64_t> kilobyteLine(const std::string& text, std::string_view key) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // The size test comes before the index to keep it in range. The colon rejects longer
        // names: key "Swap" does not match "SwapPss: 8 kB".
        if (!line.starts_with(key) || line.size() == key.size() || line[key.size()] != ':') continue;
        std::istringstream fields(line.substr(key.size() + 1));
        std::string number;
        std::string unit;
        if (!(fields >> number >> unit) || unit != "kB") return std::nullopt;
        const auto value = parseWhole<std::int64_t>(number);
        // Dividing by 2048 rather than 1024 keeps each result within half of the type's maximum,
        // so processFootprint() can add two of them without overflow.
        if (!value || *value < 0 || *value > std::numeric_limits<std::int64_t>::max() / 2048) return std::nullopt;
        return *value * 1024;
    }
    return std::nullopt;
}

// The command name stands in parentheses and may itself hold ")" or blanks,
// so it ends at the last ")" of the line.
std::optional<std::string> commandName(const std::string& stat) {
    const std::size_t open = stat.find('(');
    const std::size_t close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
    // For "7 (a) b) S 1", open is 2 and close is 7, so the four characters from 3 on give "a) b".
    return stat.substr(open + 1, close - open - 1);
}

} // namespace

std::optional<std::int64_t> processFootprint(std::int32_t pid, const std::string& root) {
    const std::optional<std::string> rollup = readProcessFile(pid, root, "smaps_rollup");
    if (!rollup) return std::nullopt;
    // A kernel thread has no address space, and its file is empty.
    if (rollup->empty()) return 0;
    const auto dirty = kilobyteLine(*rollup, "Private_Dirty");
    const auto swapped = kilobyteLine(*rollup, "SwapPss");
    if (!dirty || !swapped) return std::nullopt;
    return *dirty + *swapped;
}

std::optional<ProcessDetails> processDetails(std::int32_t pid, const std::string& root) {
    const std::optional<std::string> stat = readProcessFile(pid, root, "stat");
    const std::optional<std::string> status = readProcessFile(pid, root, "status");
    if (!stat || !status) return std::nullopt;
    const std::optional<std::string> name = commandName(*stat);
    const std::optional<std::uint32_t> user = effectiveUserFromStatus(*status);
    if (!name || !user) return std::nullopt;
    return ProcessDetails{pid, *name, *user, processFootprint(pid, root).value_or(0)};
}

} // namespace velmora
