#include "Platform/FileStatus.h"

#include "Platform/FileTimes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>

namespace velmora {
namespace {

std::optional<EntryStatus> statx(int directoryFd, const std::string& name, int flags) {
    // The kernel would stop at a NUL byte and examine another path.
    if (name.find('\0') != std::string::npos) {
        errno = EINVAL;
        return std::nullopt;
    }
    struct statx st {};
    constexpr unsigned kMask = STATX_TYPE | STATX_MODE | STATX_UID | STATX_INO | STATX_NLINK | STATX_BLOCKS |
                               STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_BTIME;
    if (::statx(directoryFd, name.c_str(), flags | AT_NO_AUTOMOUNT, kMask, &st) != 0) return std::nullopt;
    const unsigned type = st.stx_mode & S_IFMT;
    FileInfo info;
    info.identity = FileIdentity{deviceNumber(st.stx_dev_major, st.stx_dev_minor), st.stx_ino};
    info.isDirectory = type == S_IFDIR;
    info.isSymlink = type == S_IFLNK;
    info.owner = st.stx_uid;
    // Linux has no cloud-only placeholders.
    info.isDataless = false;
    // Immutable and append-only files are what the kernel will not let even
    // root change freely; they stand in for the system-integrity flag.
    const auto sealed = static_cast<std::uint64_t>(STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND);
    info.isRestricted = (st.stx_attributes_mask & st.stx_attributes & sealed) != 0;
    info.links = static_cast<long>(st.stx_nlink);
    info.allocatedBytes = static_cast<std::int64_t>(st.stx_blocks) * 512;
    info.isMountRoot = (st.stx_attributes_mask & st.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    // The kernel leaves STATX_BTIME out of the answer where the file system keeps no birth time.
    if ((st.stx_mask & STATX_BTIME) != 0) info.born = dateOfFileTime(st.stx_btime.tv_sec, st.stx_btime.tv_nsec);
    info.changed = dateOfFileTime(st.stx_ctime.tv_sec, st.stx_ctime.tv_nsec);
    return EntryStatus{info, type == S_IFREG, static_cast<std::int64_t>(st.stx_size), st.stx_mtime.tv_sec,
                       st.stx_mtime.tv_nsec};
}

} // namespace

std::optional<FileInfo> statEntry(int directoryFd, const std::string& name) {
    const auto status = statx(directoryFd, name, AT_SYMLINK_NOFOLLOW);
    return status ? std::optional(status->info) : std::nullopt;
}

std::optional<FileInfo> statFollowing(const std::string& path) {
    const auto status = statx(AT_FDCWD, path, 0);
    return status ? std::optional(status->info) : std::nullopt;
}

std::optional<EntryStatus> entryStatus(int directoryFd, const std::string& name) {
    return statx(directoryFd, name, AT_SYMLINK_NOFOLLOW);
}

std::optional<FileIdentity> openedIdentity(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return FileIdentity{deviceNumber(st.st_dev), st.st_ino};
}

std::int32_t deviceNumber(std::uint32_t major, std::uint32_t minor) {
    // The kernel's own 12-bit major, 20-bit minor packing.
    return static_cast<std::int32_t>(((major & 0xFFFu) << 20) | (minor & 0xFFFFFu));
}

std::int32_t deviceNumber(dev_t device) {
    return deviceNumber(::major(device), ::minor(device));
}

} // namespace velmora
