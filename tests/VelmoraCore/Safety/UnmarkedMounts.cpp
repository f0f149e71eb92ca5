#include "VelmoraCore/Safety/UnmarkedMounts.h"

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace velmora::test {
namespace {

std::string quoted(const std::string& path) {
    std::string text = "'";
    for (const char c : path) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
}

} // namespace

std::string mountRamfs(const std::string& target) {
    return ::mount("ramfs", target.c_str(), "ramfs", 0, nullptr) == 0 ? std::string{}
                                                                     : std::string("ramfs: ") + std::strerror(errno);
}

std::string mountBindfs(const std::string& source, const std::string& target) {
    // bindfs detaches once the mount stands, so its exit status tells the mount's.
    const std::string command = "bindfs --no-allow-other " + quoted(source) + " " + quoted(target) + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0 ? std::string{} : "failed: " + command;
}

void unmountFuse(const std::string& target) {
    // A lazy unmount lets the daemon go even while a descriptor is still open below.
    (void)::umount2(target.c_str(), MNT_DETACH);
}

bool bindfsAvailable() {
    return ::access("/dev/fuse", R_OK | W_OK) == 0 &&
           (::access("/usr/bin/bindfs", X_OK) == 0 || ::access("/usr/local/bin/bindfs", X_OK) == 0);
}

} // namespace velmora::test
