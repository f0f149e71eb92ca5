// WalkedFolders.h: the folders a tree walk went through, reached again later
// by descriptor, one name at a time.
//
// A search that first walks a tree and reads some of its files afterwards
// records each folder as the walk meets it: a start with its open
// descriptor and path, every other folder with its parent and name. open()
// then answers a descriptor for a recorded folder, reached from its start
// level by level, each level by its name alone with O_NOFOLLOW: a folder
// swapped for a link meanwhile is not followed, and a folder of any depth is
// reached without a path longer than one name. A level moved or removed
// meanwhile is not reached; one replaced by another folder of the same name
// is, so callers check the identity of what they read there, as they must
// anyway for a file replaced by another. Asked in the walk's order, most
// calls cost nothing: the levels above stay open for the next folder.
// Beside the starts' descriptors it holds at most kKeptLevels + 1 (one more
// for a moment while a level is opened); out of descriptors, it gives up all
// but the one it opens from and tries once more. Nothing throws.
#pragma once

#include "Platform/UniqueFd.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

class WalkedFolders {
public:
    using Index = std::uint32_t;

    // The first levels below a start keep their descriptors; deeper ones keep only
    // the innermost and are reopened from the nearest open level when needed.
    static constexpr std::size_t kKeptLevels = 16;

    // A start: its descriptor, kept until this ends, and its path as the
    // walk wrote it.
    Index addStart(UniqueFd fd, std::string path);
    // A folder named `name` inside `parent`.
    Index add(Index parent, std::string name);

    // The folder's path as the walk wrote it: its start's path, then the names.
    [[nodiscard]] std::string path(Index folder) const;
    // A descriptor for the folder, valid until the next open(); -1 when a level
    // can no longer be opened (gone, or no longer a folder).
    [[nodiscard]] int open(Index folder);

private:
    struct Folder {
        Index parent = 0;  // itself for a start
        std::string name;  // the path for a start
        UniqueFd startFd;  // a start's only
    };
    // One level of the folder open() last reached, the start first; the
    // descriptor of a start level is its Folder's, and a level between the
    // kept ones and the innermost holds none.
    struct Level {
        Index folder = 0;
        UniqueFd fd;
    };

    [[nodiscard]] int descriptor(std::size_t level) const;
    bool releaseAllBut(std::size_t keep);

    std::vector<Folder> m_folders;
    std::vector<Level> m_levels;
    std::vector<Index> m_wanted;  // reused by open(): the way down to the folder asked for
};

} // namespace velmora
