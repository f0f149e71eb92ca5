// UserTrash.h: the user's Trash, the home folder's ".Trash".
//
// The home is the one the app chose at start (Platform/UserHome.h); this
// file never looks it up. openTrashFolder() creates a Trash folder with
// mode 0700 when it is missing and opens it without following a link, so a
// Trash that is a symbolic link is refused. An item enters it by one
// exclusive rename (Platform/ExclusiveRename.h) under the first free name of
// trashCandidateName(), so it becomes a direct entry of the Trash and
// nothing there is ever replaced; never by a copy: an item on another
// device fails with EXDEV and stays where it was.
#pragma once

#include "Platform/UniqueFd.h"

#include <cstddef>
#include <expected>
#include <string>
#include <system_error>

namespace velmora {

// The longest name a folder entry may have, in bytes.
inline constexpr std::size_t kMaxNameLength = 255;
// A Trash holding this many items of one name is past reason; stop rather than loop on.
inline constexpr int kTrashCandidates = 10'000;

[[nodiscard]] std::expected<UniqueFd, std::error_code> openTrashFolder(const std::string& trashFolder);

// The n-th name tried for `name` (n ≥ 1): the name itself, then "name 2", …
// before the extension. A candidate never grows past kMaxNameLength: the
// part before the number is cut at a character boundary to make room.
[[nodiscard]] std::string trashCandidateName(const std::string& name, int n);

} // namespace velmora
