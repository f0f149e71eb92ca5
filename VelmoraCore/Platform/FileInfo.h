// FileInfo.h: what a no-follow status call tells of a path.
//
// fileInfo() examines the entry itself: a symbolic link is reported as the
// link, with its own identity and size. Where the file system keeps no birth
// time, a file or folder is also opened, never following a link, to read its
// inode's generation. Nothing here follows a link or throws; a failure is an
// empty result with errno set by the status call.
#pragma once

#include "Platform/Clock.h"
#include "Platform/FileIdentity.h"

#include <cstdint>
#include <optional>
#include <string>

namespace velmora {

struct FileInfo {
    FileIdentity identity;
    bool isDirectory = false;
    bool isSymlink = false;
    std::uint32_t owner = 0;
    bool isDataless = false;   // content only in the cloud; never on Linux
    bool isRestricted = false; // immutable or append-only
    long links = 0;
    std::int64_t allocatedBytes = 0;
    // The entry is the root of a mount. Bind mounts keep the device number,
    // so walks treat a mount root below their start as another device.
    bool isMountRoot = false;
    // When the entry was made; absent where the file system keeps no birth
    // time, and where it shows one of exactly the epoch (Platform/FileTimes.h).
    std::optional<Date> born;
    // Only where there is no birth: the generation the file system gave the
    // inode when it was made (a reused inode gets another, a rename keeps
    // it). Absent where the file system keeps none, and for an entry that is
    // neither a file nor a folder or that cannot be opened for reading.
    std::optional<std::uint32_t> generation;
    // Its last status change: a rename, a new link, a mode or a write sets it.
    Date changed;

    friend bool operator==(const FileInfo&, const FileInfo&) = default;
};

// lstat of the path; the path guard's default lookup.
[[nodiscard]] std::optional<FileInfo> fileInfo(const std::string& path);
// fstatat of a name relative to a directory descriptor, never following it.
[[nodiscard]] std::optional<FileInfo> fileInfo(int directoryFd, const std::string& name);

} // namespace velmora
