#include "System/LaunchDaemons.h"

#include <vector>

namespace velmora {
namespace {

// Pieces of `text` between the separators, as many as there are plus one.
std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> parts;
    for (std::size_t at; (at = text.find(separator)) != std::string_view::npos;) {
        parts.push_back(text.substr(0, at));
        text.remove_prefix(at + separator.size());
    }
    parts.push_back(text);
    return parts;
}

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kTrimmed = " \t\"";
    const std::size_t first = text.find_first_not_of(kTrimmed);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kTrimmed) - first + 1);
}

} // namespace

std::set<std::string> disabledSystemLabels(const ProcessRunner& run) {
    const RunResult result = run(std::string(kLaunchctl), {"print-disabled", "system"});
    std::set<std::string> labels;
    if (result.status != 0) return labels;
    // Lines read like: "com.example.daemon" => disabled   (older systems: => true)
    for (std::string_view line : split(result.output, "\n")) {
        if (line.empty()) continue;
        const std::vector<std::string_view> parts = split(line, "\" => ");
        if (parts.size() != 2) continue;
        if (parts[1].find("disabled") == std::string_view::npos && parts[1].find("true") == std::string_view::npos)
            continue;
        labels.emplace(trimmed(parts[0]));
    }
    return labels;
}

} // namespace velmora
