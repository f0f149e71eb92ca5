// SystemTrash.h: the user's own Trash as the Trash mover of the app's engine.
//
// trash() opens the item's folder without following a link, checks that the
// kernel still knows that folder under the path given, and moves the item
// into the Trash folder by one exclusive rename under a free name (see
// Platform/UserTrash.h), only while it is the expected item (see
// Safety/Trashing.h), answering the item's new path. Failures are the
// platform's (std::system_error; EXDEV for an item on another device) or
// changedSincePlan when the folder is no longer the one named or another
// entry stands in the item's place, or refused(alreadyInTrash) for an item
// that already lies in the Trash folder; the item then stays where it was.
// The Trash folder is always given: the app's home (chosen once at start) +
// "/.Trash", or the sandbox's own in self-tests and tests.
#pragma once

#include "Safety/Trashing.h"

#include <string>

namespace velmora {

class SystemTrash final : public Trashing {
public:
    explicit SystemTrash(std::string trashFolder) : m_trashFolder(std::move(trashFolder)) {}

    [[nodiscard]] TrashedItem trash(const std::string& path, const FileIdentity& expecting,
                                    const EntryMark& mark) const override;

private:
    std::string m_trashFolder;
};

} // namespace velmora
