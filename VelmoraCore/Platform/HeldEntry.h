// HeldEntry.h: an entry held by a descriptor, without following it.
//
// holdEntry() opens the entry itself (O_PATH with O_NOFOLLOW): a symbolic
// link, a device or a pipe is held as the entry, nothing of it is read and
// no permission on it is needed. holdAndLook() holds it the same way and
// looks at what it holds, except that a file or a folder known by its
// generation is held open for reading, so that the generation is read
// through the hold, once. While the descriptor is open the entry's inode
// cannot pass to another entry, so a name that shows the held identity
// names the held entry. heldLinks() tells how many names the held entry has
// left: a file loses one with each unlink, a folder has none once it is
// removed. All answer nothing on failure, with errno as the call set it.
#pragma once

#include "Platform/FileStatus.h"
#include "Platform/UniqueFd.h"

#include <optional>
#include <string>

namespace velmora {

[[nodiscard]] UniqueFd holdEntry(int directoryFd, const std::string& name);

struct HeldLook {
    UniqueFd held;
    FileInfo info;  // what the held entry itself shows (openedInfo())
};

// `name` held, and what it holds. What `shown`, a look at `name` just
// before, showed as a file or a folder without a birth is opened for
// reading (O_RDONLY, O_NONBLOCK, O_NOCTTY, never following it; a folder
// with O_DIRECTORY), and kept so when its generation can be read through
// it. Where that open is refused (no read permission, a lease, the name no
// longer shows a folder) or gives no generation (FUSE, whose daemon may
// keep its own file open as long as we do), it is held as holdEntry()
// holds it. A link, a device or a pipe the look showed is never opened for
// reading; the kind is the look's, so a device put under the name after it
// showed a file there would be opened too (without blocking), as
// statEntry() has always opened a file to read its generation.
[[nodiscard]] std::optional<HeldLook> holdAndLook(int directoryFd, const std::string& name, const EntryStatus& shown);

[[nodiscard]] std::optional<long> heldLinks(int heldFd);

} // namespace velmora
