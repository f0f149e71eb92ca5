// HelperMain.h: the helper's start-up, shared by the program and its test host.
//
// runHelper() runs as the helper: it must be root; it makes every file it
// creates private to root, opens and settles the system store, and serves
// the listening socket it inherited on descriptor 3 (from systemd or
// HelperLauncher; no environment is read) for root and the members of the
// helper's group (Delegate.h). It then ends itself with status 0
// when its executable was replaced, or when idle past the limit. It returns
// only when start-up fails, with the exit status:
//   1  not run as root (before anything is touched),
//   2  the system store cannot be opened (a folder unsafe or not creatable,
//      the journal not creatable),
//   3  descriptor 3 is no listening socket.
// Should the listening socket fail later, the helper ends with status 3.
#pragma once

#include <chrono>
#include <string>

namespace velmora {

struct HelperSettings {
    std::string storeRoot;      // put in front of every system folder; empty for the real system
    std::string allowedClient;  // the installed app's executable
    // The group whose members may use the helper, by name or number; when it
    // is unknown at start, only root may.
    std::string helperGroup;
    std::chrono::milliseconds idleLimit{120'000};
    std::chrono::milliseconds tick{5'000};
    std::chrono::milliseconds requestDeadline{5'000};
};

[[nodiscard]] int runHelper(const HelperSettings& settings);

} // namespace velmora
