#include "Helper/HelperConnectionError.h"

#include "Support/Localization.h"

namespace velmora {

HelperConnectionError::HelperConnectionError(std::error_code error)
    : m_text(error.message()), m_technical("posix(" + std::to_string(error.value()) + ")") {}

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
    // Platform descriptions stay as the system gives them; only our own sentences are looked up.
    return m_technical.starts_with("posix(") ? m_text : localized(m_text);
}

std::string HelperConnectionError::technicalDescription() const { return m_technical; }

} // namespace velmora
