#include "Platform/FileStatus.h"

#include "Platform/FileTimes.h"
#include "Platform/UniqueFd.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>

namespace velmora {
namespace {

// The generation the file system gave the inode when it was made: ext2, ext3
// and ext4 give every new inode another one, and a rename keeps it. The
// ioctl needs a descriptor opened for reading (one held with O_PATH gives nothing).
std::optional<std::uint32_t> generationThrough(int fd) {
    int generation = 0;
    if (::ioctl(fd, FS_IOC_GETVERSION, &generation) != 0) return std::nullopt;
    return static_cast<std::uint32_t>(generation);
}

bool hasGeneration(const struct statx& seen) {
    const unsigned type = seen.stx_mode & S_IFMT;
    return type == S_IFREG || type == S_IFDIR;
}

// The generation of the entry a look by name examined. Read through a
// descriptor, so only of a file or a folder (opening anything else could
// block or wake a device), and only when that descriptor is the entry
// examined: one swapped in meanwhile gives nothing.
std::optional<std::uint32_t> generationOf(int directoryFd, const std::string& name, int flags,
                                          const struct statx& seen) {
    if (!hasGeneration(seen)) return std::nullopt;
    const bool folder = (seen.stx_mode & S_IFMT) == S_IFDIR;
    const int follow = (flags & AT_SYMLINK_NOFOLLOW) != 0 ? O_NOFOLLOW : 0;
    const UniqueFd fd{::openat(directoryFd, name.c_str(),
                               O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | follow |
                                   (folder ? O_DIRECTORY : 0))};
    struct stat opened {};
    if (!fd || ::fstat(fd.get(), &opened) != 0 || opened.st_ino != seen.stx_ino ||
        ::major(opened.st_dev) != seen.stx_dev_major || ::minor(opened.st_dev) != seen.stx_dev_minor)
        return std::nullopt;
    return generationThrough(fd.get());
}

// readMark() without a std::function to build on every look.
template <typename ReadGeneration>
void takeMark(FileInfo& info, const struct statx& answer, ReadGeneration&& readGeneration) {
    // The kernel leaves STATX_BTIME out of the answer where the file system
    // keeps no birth time, and shows the epoch for an inode that had no room for one.
    if ((answer.stx_mask & STATX_BTIME) != 0)
        info.born = birthOfFileTime(answer.stx_btime.tv_sec, answer.stx_btime.tv_nsec);
    // Without a birth, the generation tells a reused inode from the item that had it.
    if (!info.born) info.generation = readGeneration();
}

// One look of the kernel's; `readGeneration(answer)` is asked for the
// generation only where the answer shows no birth.
template <typename ReadGeneration>
std::optional<EntryStatus> look(int directoryFd, const std::string& name, int flags,
                                ReadGeneration&& readGeneration) {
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
    takeMark(info, st, [&]() -> std::optional<std::uint32_t> {
        const int error = errno;
        const auto generation = readGeneration(st);
        errno = error;
        return generation;
    });
    info.changed = dateOfFileTime(st.stx_ctime.tv_sec, st.stx_ctime.tv_nsec);
    return EntryStatus{info, type == S_IFREG, static_cast<std::int64_t>(st.stx_size), st.stx_mtime.tv_sec,
                       st.stx_mtime.tv_nsec};
}

std::optional<FileInfo> infoOf(const std::optional<EntryStatus>& status) {
    return status ? std::optional(status->info) : std::nullopt;
}

} // namespace

std::optional<FileInfo> statEntry(int directoryFd, const std::string& name) {
    return infoOf(look(directoryFd, name, AT_SYMLINK_NOFOLLOW, [&](const struct statx& seen) {
        return generationOf(directoryFd, name, AT_SYMLINK_NOFOLLOW, seen);
    }));
}

std::optional<FileInfo> statFollowing(const std::string& path) {
    return infoOf(
        look(AT_FDCWD, path, 0, [&](const struct statx& seen) { return generationOf(AT_FDCWD, path, 0, seen); }));
}

std::optional<EntryStatus> entryStatus(int directoryFd, const std::string& name) {
    // A walk meets every entry of a tree; none of them is proven stored.
    return look(directoryFd, name, AT_SYMLINK_NOFOLLOW,
                [](const struct statx&) { return std::optional<std::uint32_t>{}; });
}

std::optional<FileInfo> openedInfo(int fd) {
    // The descriptor is the entry: nothing can be swapped in between the look and the read.
    return infoOf(look(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, [&](const struct statx& seen) {
        return hasGeneration(seen) ? generationThrough(fd) : std::nullopt;
    }));
}

void readMark(FileInfo& info, const struct statx& answer,
              const std::function<std::optional<std::uint32_t>()>& readGeneration) {
    takeMark(info, answer, readGeneration);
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
