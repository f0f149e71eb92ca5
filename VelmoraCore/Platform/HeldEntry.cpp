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

std::optional<HeldLook> holdAndLook(int directoryFd, const std::string& name, const EntryStatus& shown) {
    // Only an entry known by its generation needs to be read through; one
    // with a birth is known by what any look at it shows.
    const bool marked = !shown.info.born && (shown.isRegular || shown.info.isDirectory);
    if (marked && name.find('\0') == std::string::npos) {
        const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC |
                          (shown.info.isDirectory ? O_DIRECTORY : 0);
        if (UniqueFd readable{::openat(directoryFd, name.c_str(), flags)}) {
            auto info = openedInfo(readable.get());
            if (!info) return std::nullopt;
            if (info->generation) return HeldLook{std::move(readable), std::move(*info)};
        }
    }
    UniqueFd held = holdEntry(directoryFd, name);
    if (!held) return std::nullopt;
    auto info = openedInfo(held.get());
    if (!info) return std::nullopt;
    return HeldLook{std::move(held), std::move(*info)};
}

std::optional<long> heldLinks(int heldFd) {
    struct stat status {};
    if (::fstat(heldFd, &status) != 0) return std::nullopt;
    return static_cast<long>(status.st_nlink);
}

} // namespace velmora
