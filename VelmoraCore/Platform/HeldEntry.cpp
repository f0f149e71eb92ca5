#include "Platform/HeldEntry.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace velmora {

UniqueFd holdEntry(int directoryFd, const std::string& name) {
    // The kernel would stop at a NUL byte and hold another entry.
    if (name.find('\0') != std::string::npos) {
        errno = EINVAL;
        return UniqueFd{};
    }
    return UniqueFd{::openat(directoryFd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC)};
}

std::optional<long> heldLinks(int heldFd) {
    struct stat status {};
    if (::fstat(heldFd, &status) != 0) return std::nullopt;
    return static_cast<long>(status.st_nlink);
}

} // namespace velmora
