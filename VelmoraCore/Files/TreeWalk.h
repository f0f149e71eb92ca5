// TreeWalk.h: one pass over a folder tree, in the order the scanners expect.
//
// The walk reports every folder on the way down, where the caller may skip
// it, and again on the way up (also when skipped or not entered); every
// other entry once; each with its own status, links never followed. Folders
// are opened relative to their parent's descriptor with O_NOFOLLOW and must
// be the folder that was examined, so a link or folder swapped in mid-walk
// cannot lead it elsewhere. It never leaves the starting folder's file
// system: a folder below the start on another device or at the root of a
// mount (bind mounts keep the device number) is reported but not entered,
// and any other entry there is left out.
//
// Any depth is walked holding at most kWalkDescriptors folder descriptors
// (one more for a moment while a folder is opened). The first levels keep
// theirs; a deeper folder gives its descriptor up while the walk is far
// below it and, when the walk comes back to its remaining names, is
// reopened from its nearest open ancestor, level by level with O_NOFOLLOW, each level checked against
// the device and inode recorded on the way down. A level that no longer
// matches means the tree changed: that folder is reported unreadable and
// never followed. Out of descriptors, the walk gives up every one it can
// reopen and tries once more. Each folder is listed once, and a folder met
// again (moved during the walk) is not entered twice. Nothing throws; what
// cannot be read is reported as such.
#pragma once

#include "Platform/FileIdentity.h"
#include "Platform/FileStatus.h"
#include "Platform/FolderNames.h"
#include "Platform/UniqueFd.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace velmora {

// The file flag of a cloud-only placeholder (SF_DATALESS); the scanners'
// dataless tests receive it in an entry's flags.
inline constexpr std::uint32_t kDatalessFlag = 0x40000000;

// The scanners' test for a cloud-only placeholder, given its path and flags.
using DatalessTest = std::function<bool(const std::string& path, std::uint32_t flags)>;

// The most folder descriptors one walk holds, however deep the tree.
inline constexpr int kWalkDescriptors = 32;

enum class WalkEvent {
    folder,            // a folder on the way down; skip() keeps the walk out of it
    folderDone,        // the same folder on the way up
    unreadableFolder,  // in place of folderDone: a folder that could not be opened or listed, or
                       // whose rest could not be reached again as the folder it was (what came
                       // before was reported)
    nonFolder,         // a file, a symbolic link (as itself), a socket, a device, …
    failed,            // an entry whose status could not be read; its status is empty
};

struct WalkEntry {
    WalkEvent event = WalkEvent::failed;
    std::string path;     // the starting text followed by the names below it
    std::string name;     // the last component of `path`
    int level = 0;        // 0 for the starting folder
    EntryStatus status;
    std::uint32_t flags = 0;  // kDatalessFlag for a cloud-only entry
};

class TreeWalk {
public:
    // Empty when `root` cannot be examined or is not a folder (a symbolic
    // link to one is not). The first entry reports the root itself.
    [[nodiscard]] static std::optional<TreeWalk> start(std::string root);

    // The next entry, valid until the following call; none once the walk is over.
    [[nodiscard]] const WalkEntry* next();
    // After a `folder` entry: nothing inside it is visited; its folderDone comes next.
    void skip() { m_skipCurrent = true; }

private:
    // One folder the walk is inside of. Its path is the current path cut to
    // `pathLength`: the walk keeps one path text and only cuts and extends it.
    struct OpenFolder {
        UniqueFd fd;  // closed while the walk is far below; see reopen()
        EntryStatus status;  // as reported on the way down
        std::size_t pathLength = 0;
        std::size_t nameStart = 0;  // where its name begins in the path (not for the start)
        FolderNames names;
        bool lost = false;  // could not be reopened as the folder it was
    };

    explicit TreeWalk(WalkEntry root);
    const WalkEntry* descend();
    const WalkEntry* report(WalkEvent event, const OpenFolder& parent, const EntryStatus& status);
    const WalkEntry* leaveInnermost(WalkEvent event);
    UniqueFd openExaminedOrRelease(std::optional<std::size_t> parent, const std::string& name,
                                   const FileIdentity& identity);
    bool reopen(std::size_t level);
    void keepWithinBudget();
    bool releaseDescriptors(std::size_t keep);

    std::int32_t m_device;
    // The first m_depth are the folders the walk is inside, the start first;
    // those past it keep their listing buffers for the next folders that deep.
    std::vector<OpenFolder> m_open;
    std::size_t m_depth = 0;
    FolderNames::Chunk m_chunk;
    int m_descriptors = 0;  // open descriptors among m_open
    std::unordered_set<FileIdentity> m_entered;
    WalkEntry m_current;  // its path always begins with the path of every open folder
    std::string m_rootName;
    bool m_started = false;
    bool m_descendPending = false;
    bool m_skipCurrent = false;
};

} // namespace velmora
