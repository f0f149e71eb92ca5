// SystemError.h: the failures of the root-side system store, and their wire form.
//
// A SystemError is thrown inside the helper, crosses to the app as JSON text
// (wire()) and becomes one Czech sentence there (explanation(fromWire)).
// The JSON form is the shared single-key form of CaseCoding.h; a posix error
// names the store's step that failed with its errno value.
#pragma once

#include "Safety/Refusal.h"
#include "Support/Error.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

class SystemError final : public Error {
public:
    // Declaration order is the coding order.
    enum class Kind { refused, changed, destinationExists, notRestorable, unsafeStore, notAllowed, rejected, posix, system };

    // The store's step a posix error names; coded as its raw value.
    enum class Step {
        quarantine,
        move,
        restore,
        delete_,  // raw value "delete"
        store,
    };

    static SystemError refused(Refusal refusal);
    static SystemError changed() { return SystemError(Kind::changed); }
    static SystemError destinationExists() { return SystemError(Kind::destinationExists); }
    static SystemError notRestorable() { return SystemError(Kind::notRestorable); }
    static SystemError unsafeStore() { return SystemError(Kind::unsafeStore); }
    static SystemError notAllowed() { return SystemError(Kind::notAllowed); }
    static SystemError rejected() { return SystemError(Kind::rejected); }
    static SystemError posix(Step step, std::int32_t errorNumber);
    static SystemError system(std::string text);

    [[nodiscard]] Kind kind() const { return m_kind; }
    // Present only for refused.
    [[nodiscard]] const std::optional<Refusal>& refusal() const { return m_refusal; }
    // Meaningful only for posix.
    [[nodiscard]] Step step() const { return m_step; }
    [[nodiscard]] std::int32_t errorNumber() const { return m_errorNumber; }
    // Meaningful only for system.
    [[nodiscard]] const std::string& text() const { return m_text; }
    [[nodiscard]] std::string caseName() const;

    // "quarantine", "move", "restore", "delete", "store".
    [[nodiscard]] static std::string_view rawValue(Step step);
    // Exactly the five raw values; anything else gives nothing.
    [[nodiscard]] static std::optional<Step> stepFromRawValue(std::string_view raw);
    // The step's Czech title, through the translate hook.
    [[nodiscard]] static std::string title(Step step);

    // The Czech sentence; a posix sentence ends in the error's phrase (Support/ErrorPhrase.h).
    [[nodiscard]] std::string explanation() const override;
    // The case name with its payload: posix(move, 13), refused(protected("x")).
    [[nodiscard]] std::string technicalDescription() const override;

    [[nodiscard]] nlohmann::json toJson() const;
    // Throws DecodingError (CaseCoding.h).
    [[nodiscard]] static SystemError fromJson(const nlohmann::json& json);

    // The compact JSON text the helper sends: keys unsorted, every "/" escaped.
    [[nodiscard]] std::string wire() const;
    // The sentence for a text the helper sent: a SystemError's explanation, any other text unchanged.
    [[nodiscard]] static std::string explanation(std::string_view fromWire);

    friend bool operator==(const SystemError& a, const SystemError& b) {
        return a.m_kind == b.m_kind && a.m_refusal == b.m_refusal && a.m_step == b.m_step &&
               a.m_errorNumber == b.m_errorNumber && a.m_text == b.m_text;
    }

private:
    explicit SystemError(Kind kind) : m_kind(kind) {}

    Kind m_kind;
    std::optional<Refusal> m_refusal;
    Step m_step = Step::quarantine;
    std::int32_t m_errorNumber = 0;
    std::string m_text;
};

} // namespace velmora
