/*
 * Reduces file names and identifiers to the short texts they are compared by.
 */
#include "Apps/LibraryNames.h"

#include "Support/TextPieces.h"
#include "Support/Unicode.h"

#include <algorithm>
#include <array>

namespace velmora {

std::string entryBaseName(std::string_view name) {
    std::string base = normalized(name);
    // Compared with the normalised name, so these must stay lower-case; a capital here would never
    // match.
    static constexpr std::array<std::string_view, 3> kSuffixes{".plist", ".savedstate", ".binarycookies"};
    for (const std::string_view suffix : kSuffixes) {
        if (base.ends_with(suffix)) {
            base.erase(base.size() - suffix.size());
            break;
        }
    }
    return base;
}

std::string vendorPrefix(std::string_view identifier) {
    const std::vector<std::string_view> parts = nonEmptyPieces(identifier, ".");
    std::string prefix;
    // The smaller bound keeps an identifier of one part, or none, from being read past its end.
    for (std::size_t i = 0; i < std::min<std::size_t>(parts.size(), 2); ++i) {
        if (i > 0) prefix += '.';
        prefix += parts[i];
    }
    return prefix;
}

} // namespace velmora
