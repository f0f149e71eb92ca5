#include "Support/Error.h"

namespace velmora {

std::string userDescription(const std::exception& error) {
    if (const auto* ours = dynamic_cast<const Error*>(&error)) return ours->explanation();
    return error.what();
}

std::string userDescription(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& thrown) {
        return userDescription(thrown);
    } catch (...) {
        return "?";
    }
}

} // namespace velmora
