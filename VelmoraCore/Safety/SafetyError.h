// SafetyError.h: what the cleanup engine throws, with its Czech sentence.
//
// explanation() is one Czech sentence per case (a refusal gives its own,
// a system failure its text unchanged). technicalDescription() is the case
// name with its payload (changedSincePlan, system("koš"),
// refused(protected("/x"))); the engine writes it into the message of
// "failed" journal records. Equality compares case and payload.
#pragma once

#include "Safety/Refusal.h"
#include "Support/Error.h"

#include <optional>
#include <string>

namespace velmora {

class SafetyError final : public Error {
public:
    // Declaration order is the order of the cases.
    enum class Kind {
        refused,
        system,
        dryRunOnly,
        planExpired,
        unknownPlan,
        notRestorable,
        destinationExists,
        changedSincePlan,
        skipped,
    };

    static SafetyError refused(Refusal refusal) { return SafetyError(Kind::refused, std::move(refusal), {}); }
    // The text is shown as it stands: look it up before, where it is looked up at all.
    static SafetyError system(std::string text) { return SafetyError(Kind::system, std::nullopt, std::move(text)); }
    static SafetyError dryRunOnly() { return SafetyError(Kind::dryRunOnly); }
    static SafetyError planExpired() { return SafetyError(Kind::planExpired); }
    static SafetyError unknownPlan() { return SafetyError(Kind::unknownPlan); }
    static SafetyError notRestorable() { return SafetyError(Kind::notRestorable); }
    static SafetyError destinationExists() { return SafetyError(Kind::destinationExists); }
    static SafetyError changedSincePlan() { return SafetyError(Kind::changedSincePlan); }
    static SafetyError skipped() { return SafetyError(Kind::skipped); }

    [[nodiscard]] Kind kind() const { return m_kind; }
    // Present only for `refused`.
    [[nodiscard]] const std::optional<Refusal>& refusal() const { return m_refusal; }
    // The payload of `system`; empty for the other cases.
    [[nodiscard]] const std::string& text() const { return m_text; }

    [[nodiscard]] std::string explanation() const override;
    [[nodiscard]] std::string technicalDescription() const override;

    friend bool operator==(const SafetyError& a, const SafetyError& b) {
        return a.m_kind == b.m_kind && a.m_refusal == b.m_refusal && a.m_text == b.m_text;
    }

private:
    explicit SafetyError(Kind kind, std::optional<Refusal> refusal = std::nullopt, std::string text = {})
        : m_kind(kind), m_refusal(std::move(refusal)), m_text(std::move(text)) {}

    Kind m_kind;
    std::optional<Refusal> m_refusal;
    std::string m_text;
};

// The technical description of any error: ours give the case with its
// payload, the platform's its own description.
[[nodiscard]] std::string technicalDescription(const std::exception& error);

// Any error as the engine reports it for an item: a SafetyError unchanged,
// anything else as `system` with its description for the user.
[[nodiscard]] SafetyError asSafetyError(const std::exception& error);

} // namespace velmora
