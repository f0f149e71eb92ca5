// FileStatus.h: what the kernel says of one directory entry, never following it.
//
// statEntry() examines the entry itself (a symbolic link is reported as the
// link) relative to a directory descriptor, or to the current folder with
// AT_FDCWD. statFollowing() follows links, for the few places that must.
// entryStatus() adds what a tree walk needs, and leaves out the generation
// statEntry() reads where there is no birth time (Platform/FileInfo.h).
// openedIdentity() tells what an open descriptor refers to without looking
// up any name, and openedInfo() tells all statEntry() would of it, its
// generation read through that descriptor. All answer nothing on failure,
// leaving errno as the call set it.
#pragma once

#include "Platform/FileInfo.h"

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

struct statx;

namespace velmora {

struct EntryStatus {
    FileInfo info;
    bool isRegular = false;
    std::int64_t size = 0;             // the file's length
    std::int64_t modifiedSeconds = 0;  // when its content last changed, whole seconds since 1970
    std::int64_t modifiedNanoseconds = 0;  // and the nanoseconds within that second

    friend bool operator==(const EntryStatus&, const EntryStatus&) = default;
};

[[nodiscard]] std::optional<FileInfo> statEntry(int directoryFd, const std::string& name);
[[nodiscard]] std::optional<FileInfo> statFollowing(const std::string& path);
// The entry itself, never followed, with its type, length and modification time.
[[nodiscard]] std::optional<EntryStatus> entryStatus(int directoryFd, const std::string& name);
[[nodiscard]] std::optional<FileIdentity> openedIdentity(int fd);
// The entry `fd` refers to, never followed. Its generation, where there is
// no birth, is read only through `fd` itself, so only of a file or a folder
// opened for reading: one held as an entry alone (Platform/HeldEntry.h) shows none.
[[nodiscard]] std::optional<FileInfo> openedInfo(int fd);

// Sets `info`'s birth from the kernel's answer of a look: none where the
// file system keeps none (the answer leaves it out) and none for exactly
// the epoch (Platform/FileTimes.h). Only where there is none is
// `readGeneration` asked for the inode's generation: every look that
// marks its entry takes its mark this way.
void readMark(FileInfo& info, const struct statx& answer,
              const std::function<std::optional<std::uint32_t>()>& readGeneration);

// The one place a kernel device number becomes the signed 32-bit form that
// the journal and the helper protocol carry.
[[nodiscard]] std::int32_t deviceNumber(std::uint32_t major, std::uint32_t minor);
[[nodiscard]] std::int32_t deviceNumber(dev_t device);

} // namespace velmora
