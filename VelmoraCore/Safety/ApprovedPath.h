// ApprovedPath.h: a path that passed the path guard, as the guard saw it.
//
// Made only by PathGuard::check(). The path is canonical (the kernel's path
// of the parent plus the item's own name) and may differ from the text the
// guard was given; identity, kind and mark let later steps prove they act
// on that very item, not a newcomer given its inode (Safety/EntryMark.h).
// Two approvals of one item may differ in size; the proofs never compare it.
#pragma once

#include "Platform/FileIdentity.h"
#include "Safety/EntryMark.h"

#include <cstdint>
#include <string>

namespace velmora {

struct ApprovedPath {
    std::string path;
    FileIdentity identity;
    bool isDirectory = false;
    EntryMark mark;
    // What the entry itself takes on disk, as the guard read it: all there
    // is to measure of an entry that is no folder.
    std::int64_t allocatedBytes = 0;
    // How many names the entry's file has: a duplicate moved while another
    // name outside the plan keeps its data frees nothing.
    long links = 1;

    friend bool operator==(const ApprovedPath&, const ApprovedPath&) = default;
};

} // namespace velmora
