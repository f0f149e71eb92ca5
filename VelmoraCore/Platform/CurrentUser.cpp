/*
 * Asks for the real user id, which a set-user-ID start leaves unchanged.
 */
#include "Platform/CurrentUser.h"

#include <unistd.h>

namespace velmora {

std::uint32_t currentUserId() { return ::getuid(); }

} // namespace velmora
