// FileOwnership.h: who owns a file and who may change it.
//
// The peer checks of the helper and of the app trust a file or a folder only
// when root owns it and nobody else may write it; this answers both the
// identity and those bits. Nothing here changes the disk.
#pragma once

#include "Platform/FileIdentity.h"

#include <cstdint>
#include <optional>
#include <string>

namespace velmora {

struct Ownership {
    FileIdentity identity;
    std::uint32_t owner = 0;
    std::uint32_t mode = 0;  // st_mode: the file type and the permission bits

    [[nodiscard]] bool isDirectory() const;
    [[nodiscard]] bool isRegularFile() const;
    [[nodiscard]] bool isSocket() const;
    // Root owns it and neither its group nor others may write it.
    [[nodiscard]] bool isRootControlled() const;
};

// stat of the path, following links.
[[nodiscard]] std::optional<Ownership> ownership(const std::string& path);
// lstat of the path: a symbolic link is reported as the link.
[[nodiscard]] std::optional<Ownership> entryOwnership(const std::string& path);

} // namespace velmora
