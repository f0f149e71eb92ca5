/*
 * Gives each update source its display title, translating only the Czech ones.
 */
#include "Updates/AppUpdate.h"

#include "Support/Localization.h"

namespace velmora {

std::string title(AppUpdate::Source source) {
    switch (source) {
    case AppUpdate::Source::appStore: return "App Store";
    case AppUpdate::Source::selfUpdating: return localized("Vlastní aktualizace");
    case AppUpdate::Source::homebrew: return "Homebrew";
    case AppUpdate::Source::none: return localized("Neznámý");
    }
    // Reached only by a value outside the enumeration.
    return localized("Neznámý");
}

} // namespace velmora
