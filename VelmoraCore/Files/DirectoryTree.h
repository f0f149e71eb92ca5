// DirectoryTree.h: folders opened, listed and removed without following links.
//
// Every step here works relative to a verified parent descriptor and opens
// with O_NOFOLLOW, so a symbolic link swapped in mid-walk cannot redirect
// it. Nothing throws; failures are an empty result or an errno value.
// removeTree() never leaves the device it was given: an entry below its
// starting point on another device, or at the root of another mount (a bind
// mount keeps the device number), stops it with EXDEV. removeProven() does
// the same for an entry proven first and held since (Platform/HeldEntry.h),
// so what it deletes is what was proven, whatever takes the name meanwhile.
#pragma once

#include "Platform/FileInfo.h"
#include "Platform/UniqueFd.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

// "/" and then each component relative to its parent; empty when any
// component is a symbolic link, not a folder, cannot be opened, or is no
// single plain name ("", ".", "..", or a text holding "/").
[[nodiscard]] UniqueFd openDirectoryChain(const std::vector<std::string>& components);

// The folder at `path`, its last component never followed (those before it
// may be links); empty on failure.
[[nodiscard]] UniqueFd openDirectory(const std::string& path);

// The folder `name` inside the folder `directoryFd`, never following a link; empty on failure.
[[nodiscard]] UniqueFd openChildDirectory(int directoryFd, const std::string& name);

// Every name in the open folder except "." and "..", in the order the
// kernel lists them; empty when the listing fails. The descriptor stays open.
[[nodiscard]] std::optional<std::vector<std::string>> directoryEntries(int directoryFd);

// Deletes `name` inside `directoryFd` and, for a folder, everything below it,
// limited to `device`. 0 when all is gone, else the first failing call's
// errno (EXDEV at another device or mount). What was deleted before a
// failure stays deleted; the folders above the failure stay in place.
[[nodiscard]] int removeTree(int directoryFd, const std::string& name, std::int32_t device);

// An entry held while it was proven, with what its name showed then.
struct ProvenEntry {
    UniqueFd held;
    FileInfo info;
};

// The entry `name` inside `directoryFd`, held, when it has the identity the
// name showed just before it was held and `isItem` accepts what the held
// entry itself shows; empty otherwise (errno ESTALE when the entry is not
// the item). A file or a folder known by its generation is held open for
// reading (holdAndLook() in Platform/HeldEntry.h), so the generation is
// read through the hold, once.
[[nodiscard]] std::optional<ProvenEntry> proveEntry(int directoryFd, const std::string& name,
                                                    const std::function<bool(const FileInfo&)>& isItem);

// Deletes the proven entry, found under `name` inside `directoryFd`, limited
// to `device`. Its first step is an exclusive rename to `remainsName`, a name
// of the caller's own that nobody else uses (none when `name` is that name
// already): what arrived there must be the proven entry, else it goes back
// under `name` and nothing is deleted. Where the file system cannot rename
// exclusively (EINVAL: FUSE), the entry stays under `name`, which must still
// show it as proven (its last status change too), and goes from there. A
// folder is then emptied through its own descriptor, so nothing swapped in
// for it is ever entered, and only then does the remains' name go, just
// after durableStepAhead(). A deletion that fails or stops after the rename
// leaves the entry, or what is left of a folder, under the remains' name:
// nothing here puts it back, the caller decides (a Trash entry whose
// emptying failed goes back to its own name, a purged item stays there).
// 0 once the proven entry itself has lost that name (a folder: its last
// one), or the file system no longer knows the held entry once the name
// went (FUSE forgets an inode with its last name). ESTALE when another
// entry arrived, or the name went but the proven entry kept it (another
// entry's was taken in its stead); EEXIST when the remains' name is taken;
// else the first failing call's errno.
[[nodiscard]] int removeProven(int directoryFd, const std::string& name, const ProvenEntry& entry,
                               std::int32_t device, const std::string& remainsName);

} // namespace velmora
