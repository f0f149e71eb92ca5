#include "Startup/LaunchctlOutput.h"

#include "Support/TextPieces.h"
#include "Support/WholeNumber.h"

#include <cstdint>
#include <vector>

namespace velmora {
namespace {

// At most two splits at tabs; empty pieces are dropped and do not count as
// splits, and the rest after the second split stays whole.
std::vector<std::string_view> tabColumns(std::string_view line) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i < line.size() && pieces.size() < 2; ++i) {
        if (line[i] != '\t') continue;
        if (i > start) pieces.push_back(line.substr(start, i - start));
        start = i + 1;
    }
    if (start < line.size()) pieces.push_back(line.substr(start));
    return pieces;
}

bool isDecimalInteger(std::string_view text) {
    // One optional sign: "+" is skipped here, "-" is read by from_chars.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) return false;
    }
    return parseWhole<std::int64_t>(text).has_value();
}

} // namespace

std::set<std::string> disabledLabels(std::string_view output) {
    std::set<std::string> labels;
    for (const std::string_view line : nonEmptyPieces(output, "\n")) {
        const std::vector<std::string_view> pieces = splitAll(line, "\" => ");
        if (pieces.size() != 2) continue;
        if (pieces[1].find("disabled") == std::string_view::npos && pieces[1].find("true") == std::string_view::npos)
            continue;
        labels.emplace(trimmed(pieces[0], " \t\""));
    }
    return labels;
}

std::set<std::string> runningLabels(std::string_view output) {
    std::set<std::string> labels;
    for (const std::string_view line : nonEmptyPieces(output, "\n")) {
        const std::vector<std::string_view> columns = tabColumns(line);
        if (columns.size() == 3 && isDecimalInteger(columns[0])) labels.emplace(columns[2]);
    }
    return labels;
}

} // namespace velmora
