// ApprovedPath.h: a path that passed the path guard, as the guard saw it.
//
// Made only by PathGuard::check(). The path is canonical (the kernel's path
// of the parent plus the item's own name) and may differ from the text the
// guard was given; identity, kind and mark let later steps prove they act
// on that very item, not a newcomer given its inode (Safety/EntryMark.h).
#pragma once

#include "Platform/FileIdentity.h"
#include "Safety/EntryMark.h"

#include <string>

namespace velmora {

struct ApprovedPath {
    std::string path;
    FileIdentity identity;
    bool isDirectory = false;
    EntryMark mark;

    friend bool operator==(const ApprovedPath&, const ApprovedPath&) = default;
};

} // namespace velmora
