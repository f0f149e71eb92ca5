// FileStatus.h: what the kernel says of one directory entry, never following it.
//
// statEntry() examines the entry itself (a symbolic link is reported as the
// link) relative to a directory descriptor, or to the current folder with
// AT_FDCWD. statFollowing() follows links, for the few places that must.
// Both answer nothing on failure, leaving errno as the call set it.
#pragma once

#include "Safety/FileInfo.h"

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace velmora {

[[nodiscard]] std::optional<FileInfo> statEntry(int directoryFd, const std::string& name);
[[nodiscard]] std::optional<FileInfo> statFollowing(const std::string& path);

// The one place a kernel device number becomes the signed 32-bit form that
// the journal and the helper protocol carry.
[[nodiscard]] std::int32_t deviceNumber(std::uint32_t major, std::uint32_t minor);
[[nodiscard]] std::int32_t deviceNumber(dev_t device);

} // namespace velmora
