// StartupError.h: why a login or background item could not be switched.
//
// notAllowed: the item is not one of the user's own agents, or its file is
// not a plain file of the user's. changed: the file no longer says what the
// list showed. failed: launchctl refused (its own message, unchanged) or
// launchd did not take the change.
#pragma once

#include "Support/Error.h"

#include <string>

namespace velmora {

class StartupError final : public Error {
public:
    enum class Kind { failed, notAllowed, changed };

    static StartupError failed(std::string text) { return StartupError(Kind::failed, std::move(text)); }
    static StartupError notAllowed() { return StartupError(Kind::notAllowed, {}); }
    static StartupError changed() { return StartupError(Kind::changed, {}); }

    [[nodiscard]] Kind kind() const { return m_kind; }
    // The text a failed switch carries; empty for the other cases.
    [[nodiscard]] const std::string& text() const { return m_text; }

    // The description shown to the user.
    [[nodiscard]] std::string explanation() const override;
    // "failed(…)", "notAllowed", "changed".
    [[nodiscard]] std::string technicalDescription() const override;

    friend bool operator==(const StartupError& a, const StartupError& b) {
        return a.m_kind == b.m_kind && a.m_text == b.m_text;
    }

private:
    StartupError(Kind kind, std::string text) : m_kind(kind), m_text(std::move(text)) {}

    Kind m_kind;
    std::string m_text;
};

} // namespace velmora
