/*
 * Turns the engine's errors into two wordings, a localized sentence for the user and a fixed
 * English case name for the journal. Two free functions bring other exceptions into the same
 * scheme, telling them apart by their dynamic type.
 */
#include "Safety/SafetyError.h"

#include "Support/Localization.h"

namespace velmora {

std::string SafetyError::explanation() const {
    switch (m_kind) {
    // The dereference relies on the private constructor: only the refused() factory makes this
    // kind, and it always supplies a refusal.
    case Kind::refused: return m_refusal->explanation();
    case Kind::system: return m_text;
    case Kind::dryRunOnly: return localized("Aplikace je v režimu jen pro čtení.");
    case Kind::planExpired:
    case Kind::unknownPlan: return localized("Potvrzení vypršelo, zkus to znovu.");
    case Kind::notRestorable: return localized("Položka tam, kam ji aplikace dala, už není.");
    case Kind::destinationExists: return localized("Na původním místě už něco je, nic jsem nepřepsal.");
    case Kind::changedSincePlan: return localized("Položka se mezitím změnila.");
    case Kind::skipped: return localized("Přeskočeno.");
    }
    // Every case returns above; with no default label, a compiler can warn when a new Kind lacks
    // its sentence.
    return {};
}

std::string SafetyError::technicalDescription() const {
    switch (m_kind) {
    case Kind::refused: return "refused(" + m_refusal->technicalDescription() + ")";
    case Kind::system: return "system(\"" + m_text + "\")";
    case Kind::dryRunOnly: return "dryRunOnly";
    case Kind::planExpired: return "planExpired";
    // Kept apart from planExpired here, though the user reads one sentence for both.
    case Kind::unknownPlan: return "unknownPlan";
    case Kind::notRestorable: return "notRestorable";
    case Kind::destinationExists: return "destinationExists";
    case Kind::changedSincePlan: return "changedSincePlan";
    case Kind::skipped: return "skipped";
    }
    return {};
}

std::string technicalDescription(const std::exception& error) {
    if (const auto* ours = dynamic_cast<const Error*>(&error)) return ours->technicalDescription();
    return error.what();
}

SafetyError asSafetyError(const std::exception& error) {
    // Tested first so the kind and refusal survive: changedSincePlan stays itself instead of
    // becoming system with a text.
    if (const auto* safety = dynamic_cast<const SafetyError*>(&error)) return *safety;
    return SafetyError::system(userDescription(error));
}

} // namespace velmora
