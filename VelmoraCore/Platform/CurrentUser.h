// CurrentUser.h: the user this process runs as.
//
// currentUserId() answers the real user id, the one whose processes the app
// may list as the user's own and ask to end. It never fails.
#pragma once

#include <cstdint>

namespace velmora {

[[nodiscard]] std::uint32_t currentUserId();

} // namespace velmora
