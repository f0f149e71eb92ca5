// FolderTrash.h: a plain folder that serves as the Trash (the self-test's).
//
// Each item goes in under a fresh UUID, a hyphen and its own name, so items
// of the same name from different folders never collide. A name too long to
// carry the UUID within the 255 bytes a name may have goes in under the
// user's Trash scheme instead (the name itself, then "name 2", …), so every
// name that can exist can be trashed. The item is moved relative to its
// folder opened without following a link, by one exclusive rename that
// never replaces anything and moves a symbolic link as the link, and only
// while it is the expected item (Safety/Trashing.h). A folder the kernel
// knows under another path fails as changedSincePlan, an entry swapped in
// for the item likewise; an item already in the folder is refused
// (alreadyInTrash); any other failure throws SafetyError::system("koš").
// The item then stays where it was. The root may be reached through a
// symbolic link; the answer names the item under the root's real path,
// because the engine verifies, restores and purges a stored path without
// following any link.
#pragma once

#include "Safety/Trashing.h"

#include <string>

namespace velmora {

class FolderTrash final : public Trashing {
public:
    explicit FolderTrash(std::string root) : m_root(std::move(root)) {}

    [[nodiscard]] const std::string& root() const { return m_root; }
    [[nodiscard]] TrashedItem trash(const std::string& path, const FileIdentity& expecting,
                                    const EntryMark& mark) const override;

private:
    std::string m_root;
};

} // namespace velmora
