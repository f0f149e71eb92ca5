// RegularFile.h: reading a whole small file that someone else may have planted.
//
// readRegularFile() opens with O_NONBLOCK, so a FIFO or a device never makes
// it wait; it accepts regular files only, so /dev/zero cannot fill memory;
// and it never holds more than `limit` bytes: a larger file (or one that
// grows past the limit while being read) is an error, never a truncated
// answer. readRegularFileStart() takes the same care but answers the first
// `limit` bytes of a larger file, saying that they are not the whole file.
// Whether a final symbolic link is followed is the caller's choice.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <system_error>

namespace velmora {

enum class FinalLink { follow, refuse };

// `name` is relative to `directoryFd` (AT_FDCWD for the current folder, or an
// absolute path). Errors: the errno of the failed call; invalid_argument for
// anything but a regular file and for a name holding a NUL byte;
// file_too_large past `limit`.
[[nodiscard]] std::expected<std::string, std::error_code> readRegularFile(int directoryFd, const std::string& name,
                                                                          std::size_t limit, FinalLink finalLink);

struct FileStart {
    std::string bytes;  // at most the limit
    bool whole = false; // the file ended within the limit
};

[[nodiscard]] std::expected<FileStart, std::error_code> readRegularFileStart(int directoryFd, const std::string& name,
                                                                            std::size_t limit, FinalLink finalLink);

} // namespace velmora
