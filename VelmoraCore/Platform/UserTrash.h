// UserTrash.h: the user's Trash, the home folder's ".Trash".
//
// userTrashFolder() finds the real user's home in the password database
// (never in the environment). moveIntoTrash() moves one entry of an open
// folder into a Trash folder with one exclusive rename: it creates the
// folder with mode 0700 when it is missing, refuses one that is a symbolic
// link, and on a clash takes the next free name ("name 2", "name 3", … with
// the extension kept), so the item becomes a direct entry of the Trash and
// nothing there is ever replaced. It never copies: an item on another
// device fails with EXDEV and stays where it was.
#pragma once

#include <expected>
#include <string>
#include <system_error>

namespace velmora {

[[nodiscard]] std::expected<std::string, std::error_code> userTrashFolder();

// Answers the item's new path: the Trash folder's canonical path, "/" and the name it got.
[[nodiscard]] std::expected<std::string, std::error_code> moveIntoTrash(int fromDirectoryFd, const std::string& name,
                                                                        const std::string& trashFolder);

// The n-th name tried for `name` (n ≥ 1): the name itself, then "name 2", … before the extension.
[[nodiscard]] std::string trashCandidateName(const std::string& name, int n);

} // namespace velmora
