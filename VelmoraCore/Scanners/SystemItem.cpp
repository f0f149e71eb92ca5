/*
 * Builds the localized texts of a SystemItem from its fields. explanation() starts with the
 * sentence of the zone and appends the owner and the switched-off note where they apply; title()
 * is independent of any item and names a whole group.
 */
#include "Scanners/SystemItem.h"

#include "Support/Localization.h"
#include "Support/PathText.h"

namespace velmora {
namespace {

std::string zoneSentence(SystemGuard::Zone zone) {
    switch (zone) {
    case SystemGuard::Zone::daemons: return localized("Služba na pozadí (běží s právy systému).");
    case SystemGuard::Zone::agents: return localized("Spouští se po přihlášení.");
    case SystemGuard::Zone::tools: return localized("Pomocný program s právy systému.");
    case SystemGuard::Zone::caches: return localized("Systémová cache, aplikace si ji vytvoří znovu.");
    case SystemGuard::Zone::logs: return localized("Systémové záznamy aplikace.");
    case SystemGuard::Zone::applications: return localized("Aplikace.");
    }
    return {};
}

std::string ownerSentence(const std::string& owner) {
    // One phrase, so a translation may put the name where its language wants it.
    const std::string translated = localized("Patří k: %@.");
    const auto at = translated.find("%@");
    // A translation without the placeholder is used as it stands, so the owner's name is then not
    // shown.
    if (at == std::string::npos) return translated;
    // The 2 skips the bytes of the placeholder: "Patří k: %@." with the owner "Foo" becomes "Patří
    // k: Foo." Only the first placeholder is replaced.
    return translated.substr(0, at) + owner + translated.substr(at + 2);
}

} // namespace

std::string SystemItem::name() const { return lastPathComponent(path); }

std::string SystemItem::explanation() const {
    std::string text = zoneSentence(zone);
    // Each added sentence brings its own leading blank, so absent parts leave no stray spacing.
    if (owner) text += " " + ownerSentence(*owner);
    if (disabled) text += " " + localized("Vypnuto.");
    return text;
}

std::string title(SystemItem::Kind kind) {
    switch (kind) {
    case SystemItem::Kind::orphan: return localized("Zbytky po aplikacích, které na Macu nejsou");
    case SystemItem::Kind::owned: return localized("Součásti nainstalovaných aplikací");
    case SystemItem::Kind::cache: return localized("Systémové cache a logy");
    }
    return {};
}

} // namespace velmora
