// HelperConnectionError.h: the connection to the helper failed.
//
// Thrown by the helper client when no reply came back: the socket is missing
// or refused the connection, its end is not the genuine helper, or the helper
// closed the connection or answered something unreadable. Failures that the
// helper itself reports arrive as reply texts instead, never as this error;
// only this one is worth a second attempt.
#pragma once

#include "Support/Error.h"

#include <string>
#include <system_error>

namespace velmora {

class HelperConnectionError final : public Error {
public:
    // A failed socket call, explained by its errno's phrase (Support/ErrorPhrase.h).
    explicit HelperConnectionError(std::error_code error);
    static HelperConnectionError notGenuine();
    static HelperConnectionError noReply();
    static HelperConnectionError unreadableReply();

    // A sentence of its own; the app puts it after "Pomocník neodpovídá: ".
    [[nodiscard]] std::string explanation() const override;
    [[nodiscard]] std::string technicalDescription() const override;

private:
    HelperConnectionError(std::string czech, std::string technical)
        : m_text(std::move(czech)), m_technical(std::move(technical)) {}

    std::string m_text;
    std::string m_technical;
};

} // namespace velmora
