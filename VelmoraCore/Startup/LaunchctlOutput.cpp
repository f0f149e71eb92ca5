#include "Startup/LaunchctlOutput.h"

#include <charconv>
#include <cstdint>
#include <vector>

namespace velmora {
namespace {

std::vector<std::string_view> nonEmptyLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        if (!line.empty()) lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::vector<std::string_view> splitAll(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> pieces;
    for (;;) {
        const std::size_t at = text.find(separator);
        pieces.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return pieces;
        text.remove_prefix(at + separator.size());
    }
}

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

std::string_view trimmed(std::string_view text, std::string_view characters) {
    const std::size_t first = text.find_first_not_of(characters);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

bool isDecimalInteger(std::string_view text) {
    // One optional sign: "+" is skipped here, "-" is read by from_chars.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) return false;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc{} && end == text.data() + text.size();
}

} // namespace

std::set<std::string> disabledLabels(std::string_view output) {
    std::set<std::string> labels;
    for (const std::string_view line : nonEmptyLines(output)) {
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
    for (const std::string_view line : nonEmptyLines(output)) {
        const std::vector<std::string_view> columns = tabColumns(line);
        if (columns.size() == 3 && isDecimalInteger(columns[0])) labels.emplace(columns[2]);
    }
    return labels;
}

} // namespace velmora
