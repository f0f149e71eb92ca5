#include "Support/Error.h"

namespace velmora {

std::string userDescription(const std::exception& error) {
    if (const auto* ours = dynamic_cast<const Error*>(&error)) return ours->explanation();
    return error.what();
}

} // namespace velmora
