#include "Helper/HelperConnectionError.h"

#include "Support/ErrorPhrase.h"
#include "Support/Localization.h"

namespace velmora {
namespace {

std::string connectionFailure(const std::error_code& error) {
    // No socket means no helper listens; "gone meanwhile" would mislead here.
    if (error == std::errc::no_such_file_or_directory) return localized("soket pomocníka tu není");
    return errorPhrase(error);
}

} // namespace

HelperConnectionError::HelperConnectionError(std::error_code error)
    : m_text(connectionFailure(error)), m_technical("posix(" + std::to_string(error.value()) + ")") {}

HelperConnectionError HelperConnectionError::notGenuine() {
    return {"Na druhé straně spojení není pravý pomocník.", "notGenuine"};
}

HelperConnectionError HelperConnectionError::noReply() {
    return {"Spojení skončilo bez odpovědi.", "noReply"};
}

HelperConnectionError HelperConnectionError::unreadableReply() {
    return {"Odpověď pomocníka nejde přečíst.", "unreadableReply"};
}

std::string HelperConnectionError::explanation() const {
    // A failed socket call's phrase was looked up when it was made.
    return m_technical.starts_with("posix(") ? m_text : localized(m_text);
}

std::string HelperConnectionError::technicalDescription() const { return m_technical; }

} // namespace velmora
