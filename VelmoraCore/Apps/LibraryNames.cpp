#include "Apps/LibraryNames.h"

#include "Support/Unicode.h"

#include <algorithm>
#include <array>

namespace velmora {

std::string entryBaseName(std::string_view name) {
    std::string base = normalized(name);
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
    std::string prefix;
    int parts = 0;
    std::size_t start = 0;
    while (start <= identifier.size() && parts < 2) {
        const std::size_t dot = std::min(identifier.find('.', start), identifier.size());
        if (dot > start) {
            if (parts++ > 0) prefix += '.';
            prefix += identifier.substr(start, dot - start);
        }
        start = dot + 1;
    }
    return prefix;
}

} // namespace velmora
