#include "Apps/LibraryNames.h"

#include "Platform/Unicode.h"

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

} // namespace velmora
