// Newcomer.h: a stranger that takes a removed entry's name and its freed inode.
//
// File systems hand a freed inode to the next file they make; tests use this
// to plant, where the engine keeps an item, a file that carries the item's
// recorded device and inode but is not the item.
#pragma once

#include "Platform/Clock.h"
#include "Platform/FileInfo.h"

#include <string>

namespace velmora::test {

// Removes the entry at `path` (a file) and puts a file holding `content` in
// its place with the same device and inode. First it waits until the file
// system dates a new file no earlier than `notBefore` and later than the
// removed file (the kernel stamps births with a coarse clock, so a file made
// at once may share its tick). The newcomer is made in `madeIn`, the folder
// the removed file was made in: ext4 takes a new file's inode from the part
// of the disk that holds its folder, so a file made there gets the freed
// inode back soonest. False when the file system would not give it back
// within a bounded number of files (tmpfs never does); the caller then skips.
[[nodiscard]] bool replaceWithNewcomer(const std::string& path, const std::string& madeIn, Date notBefore,
                                       const std::string& content);

// As replaceWithNewcomer(), where `old`, the file that stood at `path`, is
// already removed.
[[nodiscard]] bool newcomerInPlaceOf(const FileInfo& old, const std::string& path, const std::string& madeIn,
                                     Date notBefore, const std::string& content);

// The first moment of the second after `date`'s.
[[nodiscard]] Date nextSecond(Date date);

} // namespace velmora::test
