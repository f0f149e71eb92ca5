#include "HelperMain.h"

#include "Delegate.h"
#include "Helper/HelperEndpoint.h"
#include "Lifetime.h"
#include "Platform/Clock.h"
#include "Platform/LaunchctlStandIn.h"
#include "Platform/ProcessExecutable.h"
#include "Platform/ProcessRunner.h"
#include "Platform/UnixSocket.h"
#include "Platform/UserGroups.h"
#include "Service.h"
#include "System/SystemStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <thread>

namespace velmora {
namespace {

constexpr int kNotRoot = 1;
constexpr int kStoreUnavailable = 2;
constexpr int kNoSocket = 3;

// Every tick asks the Lifetime whether to end. Ending skips every destructor:
// another thread may be inside the store, whose journal appends are already
// on disk and whose interrupted steps reconcile() settles at the next start.
void startTimer(Lifetime& life, std::chrono::milliseconds tick) {
    std::thread([&life, tick] {
        auto next = std::chrono::steady_clock::now();
        for (;;) {
            next += tick;
            std::this_thread::sleep_until(next);
            if (life.tick()) ::_exit(0);
        }
    }).detach();
}

} // namespace

int runHelper(const HelperSettings& settings) {
    if (::getuid() != 0) return kNotRoot;
    ::umask(077);
    ignoreBrokenPipe();
    if (!isListeningSocket(kInheritedSocket) || setCloseOnExec(kInheritedSocket)) return kNoSocket;

    std::unique_ptr<SystemStore> store;
    try {
        // The helper has no user, so only the system domain of our launchctl answers it.
        store = std::make_unique<SystemStore>(settings.storeRoot, 0,
                                              withLaunchctlStandIn(systemRunner, {{}, settings.storeRoot}), systemNow);
    } catch (...) {
        return kStoreUnavailable;
    }
    try {
        store->reconcile();
    } catch (...) {
        // The store works anyway; what stays open is settled at the next start.
    }

    // From here on the process ends only by _exit, so these objects live as
    // long as it does and the threads may use them to the end.
    Lifetime life(ownExecutablePath().value_or(""), settings.idleLimit);
    startTimer(life, settings.tick);
    Service service(*store);
    Delegate delegate(service, life, settings.allowedClient, groupId(settings.helperGroup), settings.requestDeadline);
    (void)delegate.serve(kInheritedSocket);
    ::_exit(kNoSocket);
}

} // namespace velmora
