// HelperState.h: the registration state of the privileged helper.
//
// What the service registry reports of the helper's daemon: off (not
// registered), needsApproval, on (registered and approved, so the helper
// starts on demand) or missing (the daemon's files or the service manager
// are not there).
#pragma once

namespace velmora {

enum class HelperState { off, needsApproval, on, missing };

} // namespace velmora
