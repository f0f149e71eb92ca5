// Trashing.h: where the engine sends an item whose destination is the Trash.
//
// trash() moves one item into a Trash and answers the path where it now is,
// with what the look that proved it there read of it; the engine journals
// that path and the entry's birth so the item can later be verified,
// restored or deleted for good. The engine has tested the item just before the call;
// the mover moves it only while it is `expecting` and bears the planned
// `mark` (Safety/EntryMark.h), from its folder opened
// without following a link, and proves the moved entry is still that item
// (Safety/SafeMove.h: moveExpected), so the path it answers always holds
// the planned item. A mover never copies: when it throws, the item has not
// moved, and an entry swapped in for it has gone back (changedSincePlan),
// or, when something took its place meanwhile, stays in the Trash and the
// mover throws StrandedEntry with its path there.
#pragma once

#include "Platform/FileIdentity.h"
#include "Platform/FileInfo.h"
#include "Safety/EntryMark.h"

#include <string>

namespace velmora {

struct TrashedItem {
    std::string path;
    FileInfo entry;
};

class Trashing {
public:
    virtual ~Trashing() = default;
    [[nodiscard]] virtual TrashedItem trash(const std::string& path, const FileIdentity& expecting,
                                            const EntryMark& mark) const = 0;
};

} // namespace velmora
