/*
 * Words a StartupError for two readers: a localized sentence for the user and a fixed,
 * untranslated form that also shows which kind it was.
 */
#include "Startup/StartupError.h"

#include "Support/Localization.h"

namespace velmora {

std::string StartupError::explanation() const {
    switch (m_kind) {
    // Passed on as given, so it is empty when launchctl failed without printing anything.
    case Kind::failed: return m_text;
    case Kind::notAllowed: return localized("Tuhle položku nejde změnit.");
    case Kind::changed: return localized("Položka se mezitím změnila.");
    }
    return {};
}

std::string StartupError::technicalDescription() const {
    switch (m_kind) {
    case Kind::failed: return "failed(" + m_text + ")";
    case Kind::notAllowed: return "notAllowed";
    case Kind::changed: return "changed";
    }
    return {};
}

} // namespace velmora
