// HeldEntry.h: an entry held by a descriptor, without following it or opening its content.
//
// holdEntry() opens the entry itself (O_PATH with O_NOFOLLOW): a symbolic
// link, a device or a pipe is held as the entry, nothing of it is read and
// no permission on it is needed. While the descriptor is open the entry's
// inode cannot pass to another entry, so a name that shows the held
// identity names the held entry. heldLinks() tells how many names the held
// entry has left: a file loses one with each unlink, a folder has none once
// it is removed. Both answer nothing on failure, with errno as the call set it.
#pragma once

#include "Platform/UniqueFd.h"

#include <optional>
#include <string>

namespace velmora {

[[nodiscard]] UniqueFd holdEntry(int directoryFd, const std::string& name);
[[nodiscard]] std::optional<long> heldLinks(int heldFd);

} // namespace velmora
