#include "Files/DirectoryTree.h"

#include "Platform/DurableStep.h"
#include "Platform/ExclusiveRename.h"
#include "Platform/FileInfo.h"
#include "Platform/FileStatus.h"
#include "Platform/HeldEntry.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace velmora {
namespace {

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

int lastErrno() { return errno != 0 ? errno : EIO; }

struct DirCloser {
    void operator()(DIR* dir) const noexcept { ::closedir(dir); }
};
using DirStream = std::unique_ptr<DIR, DirCloser>;

// The starting entry may itself be a mount root (the caller chose it);
// anything below it at a mount root belongs to another file system, even
// when a bind mount shows the same device number.
bool leavesDevice(const FileInfo& info, std::int32_t device, bool isStart) {
    return info.identity.device != device || (!isStart && info.isMountRoot);
}

int removeEntry(int directoryFd, const std::string& name, std::int32_t device, bool isStart) {
    errno = 0;
    const auto info = fileInfo(directoryFd, name);
    if (!info) return lastErrno();
    if (leavesDevice(*info, device, isStart)) return EXDEV;
    if (!info->isDirectory) return ::unlinkat(directoryFd, name.c_str(), 0) == 0 ? 0 : lastErrno();

    UniqueFd folder = openChildDirectory(directoryFd, name);
    if (!folder) return lastErrno();
    // Whatever was opened is what gets emptied, so it must pass the same
    // test as the entry that was examined, even if a mount appeared since.
    const auto opened = fileInfo(folder.get(), ".");
    if (!opened) return lastErrno();
    if (leavesDevice(*opened, device, isStart)) return EXDEV;

    DirStream stream{::fdopendir(folder.get())};
    if (!stream) return lastErrno();
    static_cast<void>(folder.release());  // the stream owns it now

    std::vector<std::string> names;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(stream.get());
        if (entry == nullptr) {
            if (errno != 0) return errno;
            break;
        }
        const std::string child = entry->d_name;
        if (child != "." && child != "..") names.push_back(child);
    }
    for (const std::string& child : names) {
        if (const int result = removeEntry(::dirfd(stream.get()), child, device, false); result != 0) return result;
    }
    return ::unlinkat(directoryFd, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : lastErrno();
}

// Everything inside the open folder, below the start of a removal.
int removeContents(int folderFd, std::int32_t device) {
    const auto names = directoryEntries(folderFd);
    if (!names) return lastErrno();
    for (const std::string& child : *names)
        if (const int result = removeEntry(folderFd, child, device, false); result != 0) return result;
    return 0;
}

} // namespace

UniqueFd openDirectoryChain(const std::vector<std::string>& components) {
    UniqueFd dir{::open("/", kDirectoryFlags)};
    for (const std::string& name : components) {
        if (!dir) break;
        if (!isPlainName(name)) {
            errno = EINVAL;
            return UniqueFd{};
        }
        dir = openChildDirectory(dir.get(), name);
    }
    return dir;
}

UniqueFd openDirectory(const std::string& path) { return openChildDirectory(AT_FDCWD, path); }

UniqueFd openChildDirectory(int directoryFd, const std::string& name) {
    if (name.find('\0') != std::string::npos) {
        errno = EINVAL;
        return UniqueFd{};
    }
    return UniqueFd{::openat(directoryFd, name.c_str(), kDirectoryFlags | O_NOFOLLOW)};
}

std::optional<std::vector<std::string>> directoryEntries(int directoryFd) {
    // The stream takes its own descriptor so the caller's stays usable.
    const int copy = ::fcntl(directoryFd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return std::nullopt;
    DirStream stream{::fdopendir(copy)};
    if (!stream) {
        ::close(copy);
        return std::nullopt;
    }
    ::rewinddir(stream.get());
    std::vector<std::string> names;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(stream.get());
        if (entry == nullptr) {
            if (errno != 0) return std::nullopt;
            return names;
        }
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(std::move(name));
    }
}

int removeTree(int directoryFd, const std::string& name, std::int32_t device) {
    // "a/b" or ".." would reach past the folder the caller holds.
    if (!isPlainName(name)) return EINVAL;
    return removeEntry(directoryFd, name, device, true);
}

std::optional<ProvenEntry> proveEntry(int directoryFd, const std::string& name,
                                      const std::function<bool(const FileInfo&)>& isItem) {
    if (!isPlainName(name)) {
        errno = EINVAL;
        return std::nullopt;
    }
    // The name is read first, for the kind of entry to hold; what isItem is
    // shown, the mark included, is read from the held entry itself, which
    // must have the identity the name showed. A newcomer given the item's
    // freed inode, before the hold or between the two looks, shows its own
    // mark; an entry swapped in between them shows another identity.
    const auto shown = entryStatus(directoryFd, name);
    if (!shown) return std::nullopt;
    auto held = holdAndLook(directoryFd, name, *shown);
    if (!held) return std::nullopt;
    if (held->info.identity != shown->info.identity || !isItem(held->info)) {
        errno = ESTALE;
        return std::nullopt;
    }
    return ProvenEntry{std::move(held->held), held->info};
}

int removeProven(int directoryFd, const std::string& name, const ProvenEntry& entry, std::int32_t device,
                 const std::string& remainsName) {
    if (!isPlainName(name) || !isPlainName(remainsName)) return EINVAL;
    if (leavesDevice(entry.info, device, true)) return EXDEV;
    // The entry's first step takes it away from a name others may use, to
    // one of its own; the step cannot land on anything. Whatever stood
    // under the old name by then went instead, and goes back, never over
    // what came since. A file system that cannot rename exclusively (FUSE)
    // keeps the entry under its name, read again just before it goes: never
    // a plain rename, which could replace what it lands on.
    std::string at = remainsName;
    bool moved = false;
    if (name != remainsName) {
        const int error = renameExclusive(directoryFd, name, directoryFd, remainsName);
        if (error == EINVAL)
            at = name;
        else if (error != 0)
            return error;
        else
            moved = true;
    }
    errno = 0;
    // The held entry was proven with its mark, and once moved its inode is
    // held: what arrived is told from it by its identity. Unmoved, on a file
    // system whose daemon may let an inode go while the kernel holds it
    // (FUSE), the name must still show the look that proved it, its last
    // status change included, which a newcomer given that inode would not.
    const auto status = entryStatus(directoryFd, at);
    const std::optional<FileInfo> arrived = status ? std::optional(status->info) : std::nullopt;
    if (!arrived || arrived->identity != entry.info.identity || (!moved && arrived->changed != entry.info.changed)) {
        if (moved && arrived) (void)renameExclusive(directoryFd, remainsName, directoryFd, name);
        return arrived || errno == ENOENT ? ESTALE : lastErrno();
    }
    if (entry.info.isDirectory) {
        const UniqueFd folder{::openat(entry.held.get(), ".", kDirectoryFlags)};
        if (!folder) return lastErrno();
        if (const int result = removeContents(folder.get(), device); result != 0) return result;
    }
    // The name alone goes by name, so it is the last step: whatever took it
    // since, the kernel removes a folder only when empty, and the proven
    // entry's own count of names tells whether it was the one that went.
    durableStepAhead();
    if (::unlinkat(directoryFd, at.c_str(), entry.info.isDirectory ? AT_REMOVEDIR : 0) != 0) {
        const int error = errno;
        // A folder that took the name keeps it (it is not empty): that is
        // another entry's name, not a failure to delete the proven one.
        const auto shown = fileInfo(directoryFd, at);
        return shown && shown->identity != entry.info.identity ? ESTALE : error;
    }
    const auto after = heldLinks(entry.held.get());
    // A file system that forgets an inode once its last name is gone (FUSE)
    // no longer knows the held entry: the unlink took it.
    if (!after) return errno == ENOENT ? 0 : lastErrno();
    const bool gone = entry.info.isDirectory ? *after == 0 : *after < arrived->links;
    return gone ? 0 : ESTALE;
}

} // namespace velmora
