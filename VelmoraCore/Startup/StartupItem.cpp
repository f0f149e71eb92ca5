/*
 * Decides from an item's own fields whether it may be switched and how it is described, without
 * asking launchd again.
 */
#include "Startup/StartupItem.h"

#include "Support/Unicode.h"
#include "Support/BundleIdentifiers.h"
#include "Support/Localization.h"

namespace velmora {

bool StartupItem::canToggle() const {
    // Lowercasing makes "COM.Apple.x" count as Apple's too; validLabel() keeps the label fit for a
    // launchctl target.
    return scope == Scope::user && validLabel(label) && !lowercased(label).starts_with("com.apple.");
}

std::string StartupItem::explanation() const {
    std::string text;
    if (programMissing) text = localized("Program, který má spouštět, už neexistuje.") + " ";
    // The order matters: an item that is both kept running and started at login gets only this
    // sentence.
    if (keepsRunning) return text + localized("Systém ho drží stále spuštěný.");
    if (runsAtLogin) return text + localized("Spouští se po přihlášení.");
    return text + localized("Spouští se podle potřeby nebo v určený čas.");
}

std::string title(StartupItem::Scope scope) {
    switch (scope) {
    case StartupItem::Scope::user: return localized("Tvoje");
    case StartupItem::Scope::systemAgent: return localized("Systémové (po přihlášení)");
    case StartupItem::Scope::daemon: return localized("Systémové (na pozadí)");
    }
    return {};
}

} // namespace velmora
