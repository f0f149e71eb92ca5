// QuarantineLifetime.h: how long a quarantined item is kept before it is
// deleted for good, the same for the user's engine and the system store.
#pragma once

#include <chrono>

namespace velmora {

inline constexpr int kQuarantineDays = 30;
inline constexpr std::chrono::seconds kQuarantineLifetime{kQuarantineDays * 86'400};

} // namespace velmora
