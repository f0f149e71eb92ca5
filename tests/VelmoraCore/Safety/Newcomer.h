// Newcomer.h: a stranger that takes a removed entry's name and its freed inode.
//
// File systems hand a freed inode to the next file they make; tests use this
// to plant, where the engine keeps an item, a file that carries the item's
// recorded device and inode but is not the item.
#pragma once

#include "Platform/Clock.h"

#include <string>

namespace velmora::test {

// Waits until the file system dates a new file in a later second than
// `after`, removes the entry at `path` (a file) and makes a file holding
// `content` in its place with the same device and inode. False when the file
// system would not give the inode back within a bounded number of files
// (tmpfs never does); the caller then skips.
[[nodiscard]] bool replaceWithNewcomer(const std::string& path, Date after, const std::string& content);

} // namespace velmora::test
