// HelperLauncher: starts the helper on demand where systemd does not.
//
//   HelperLauncher
//   HelperLauncher SOCKET GROUP STORE_PARENT HELPER [ARGUMENT...]
//
// Without arguments it serves the installed system (HelperEndpoint.h,
// Installation.h). It makes the store's parent folder (root-owned, 0755)
// when missing, listens on SOCKET with mode 0660 in GROUP (a name or a
// number; a stale socket file there is replaced, anything else is left alone
// and ends the launcher), and whenever a client
// connects, starts HELPER with the listening socket as descriptor 3 and waits
// for it to end; then it listens again. The helper takes the connections
// itself; one that arrives while it is ending stays queued for the next
// helper. A helper that fails (status other than 0, or a signal) would fail
// again at once, so the connections queued then are closed, which the
// clients see as a failed connection instead of a hang.
//
// Serving the installed system, it starts the helper with the same bound on
// its data (heap and stacks) as the service unit sets (LimitDATA=), so that
// memory running out fails an allocation, which the helper answers as its
// out-of-memory error. Tests give their own HELPER and run it without the
// bound, since a sanitizer's shadow memory would not fit in it.
//
// Exit statuses: 64 wrong arguments, 71 the folder or the socket cannot be
// made or the group is unknown, 70 the socket failed.
#include "Helper/HelperEndpoint.h"
#include "Installation.h"
#include "Platform/UnixSocket.h"
#include "Platform/UserGroups.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace velmora {
namespace {

constexpr int kUsage = 64;
constexpr int kSoftware = 70;
constexpr int kCannotCreate = 71;

struct Settings {
    std::string socketPath;
    std::string group;
    std::string storeParent;
    std::vector<std::string> helper;  // executable, then its arguments
    std::optional<rlim_t> dataLimit;  // bytes
};

// The same bound as LimitDATA= in the helper's service unit.
constexpr rlim_t kInstalledDataLimit = rlim_t{1} << 30;

// Every missing folder of `path`, made with mode 0755 as the install step would.
bool makeFolders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// A socket file left by an earlier launcher goes; any other file stays and fails the bind.
void removeStaleSocket(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode)) ::unlink(path.c_str());
}

// Runs the helper with the socket on descriptor 3 and answers whether it ended well.
bool runHelperOnce(int listeningFd, const std::vector<std::string>& helper, std::optional<rlim_t> dataLimit) {
    std::vector<char*> argv;
    for (const std::string& part : helper) argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);

    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        // dup2 leaves the copy without close-on-exec; a socket already at 3 needs it cleared by hand.
        if (listeningFd == kInheritedSocket) {
            if (::fcntl(kInheritedSocket, F_SETFD, 0) != 0) ::_exit(127);
        } else if (::dup2(listeningFd, kInheritedSocket) != kInheritedSocket) {
            ::_exit(127);
        }
        if (dataLimit) {
            const rlimit data{*dataLimit, *dataLimit};
            if (::setrlimit(RLIMIT_DATA, &data) != 0) ::_exit(127);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int launch(const Settings& settings) {
    ::umask(022);
    ignoreBrokenPipe();
    if (!makeFolders(settings.storeParent)) {
        std::perror(settings.storeParent.c_str());
        return kCannotCreate;
    }
    const auto group = groupId(settings.group);
    if (!group) {
        std::fprintf(stderr, "%s: no such group\n", settings.group.c_str());
        return kCannotCreate;
    }
    removeStaleSocket(settings.socketPath);
    // Only root and the group may connect. The helper checks the user again
    // against the group database, which the mode cannot: a session started
    // before its user left the group still carries the group.
    auto listening = listenUnixSocket(settings.socketPath, kHelperSocketMode, *group);
    if (!listening) {
        std::fprintf(stderr, "%s: %s\n", settings.socketPath.c_str(), listening.error().message().c_str());
        return kCannotCreate;
    }
    for (;;) {
        if (const auto error = waitForPendingConnection(listening->get())) {
            std::fprintf(stderr, "%s: %s\n", settings.socketPath.c_str(), error.message().c_str());
            return kSoftware;
        }
        if (!runHelperOnce(listening->get(), settings.helper, settings.dataLimit)) refusePendingConnections(listening->get());
    }
}

} // namespace
} // namespace velmora

int main(int argc, char** argv) {
    using namespace velmora;
    Settings settings;
    if (argc == 1) {
        settings = {std::string(kHelperSocketPath), std::string(kHelperGroup), std::string(kStoreParent),
                    {std::string(kInstalledHelper)}, kInstalledDataLimit};
    } else if (argc >= 5) {
        settings = {argv[1], argv[2], argv[3], std::vector<std::string>(argv + 4, argv + argc), std::nullopt};
    } else {
        std::fputs("usage: HelperLauncher [SOCKET GROUP STORE_PARENT HELPER [ARGUMENT...]]\n", stderr);
        return kUsage;
    }
    if (!settings.storeParent.starts_with('/') || !settings.helper.front().starts_with('/')) {
        std::fputs("HelperLauncher: STORE_PARENT and HELPER must be absolute paths\n", stderr);
        return kUsage;
    }
    return launch(settings);
}
