// FileHash.h: SHA-256 of regular files, read-only and without following links.
//
// Both forms hash the file at a path: all of it, or its first `limit` bytes.
// They never open through a final symbolic link, never wait on a FIFO,
// refuse anything but a regular file, leave the page cache as they found it
// and report every failure (missing, link, not a regular file, cloud-only,
// read error, a size or modification time that changed while reading, a
// short whole-file read, cancellation, a negative limit) as no result.
// Callers run each call inside NoDatalessDownloads (Platform/DatalessPolicy.h);
// the functions do not set it themselves. No state: any thread, many at once.
#pragma once

#include "Platform/FileIdentity.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace velmora {

struct FileHash {
    std::string digest;     // 64 lower-case hexadecimal digits
    FileIdentity identity;  // of the file as it was opened
    std::int64_t bytes = 0; // fed to the digest

    friend bool operator==(const FileHash&, const FileHash&) = default;
};

// No limit hashes the whole file, which must then have kept its size; a
// limit of 0 reads nothing and gives the digest of no bytes.
[[nodiscard]] std::optional<FileHash> fileHash(const std::string& path, std::optional<std::int64_t> limit);
// The same, polling `cancelled` before every read; true ends with no result.
// An empty `cancelled` never cancels.
[[nodiscard]] std::optional<FileHash> fileHash(const std::string& path, std::optional<std::int64_t> size,
                                               const std::function<bool()>& cancelled);
// The same for the entry `name` inside the open folder `folderFd`: a single
// name, so however deep the folder lies nothing on the way is looked up
// again, and no link is followed. A name holding "/" gives no result.
[[nodiscard]] std::optional<FileHash> fileHash(int folderFd, const std::string& name, std::optional<std::int64_t> size,
                                               const std::function<bool()>& cancelled);

// "%02x" of each byte, joined.
[[nodiscard]] std::string hexDigest(const std::array<std::uint8_t, 32>& digest);

} // namespace velmora
