// TrashPlan.h: the entries of the Trash that emptying it will delete for good.
//
// Made by SafetyCore::prepareEmptyTrash() and executed once, within 900
// seconds, by SafetyCore::emptyTrash() on the same engine. Each item records
// the identity and the mark the entry had when planned, so a replaced entry,
// even a newcomer given its inode, is never deleted in its place. An entry
// the file system gives no mark (any entry on FUSE, a symbolic link where
// there are no births) keeps its last status change, to the nanosecond, in
// its stead: a newcomer is made after the plan, and the entry's own is
// compared before the deletion's first rename, which sets it anew.
#pragma once

#include "Platform/Clock.h"
#include "Platform/Uuid.h"
#include "Platform/FileIdentity.h"
#include "Files/Measure.h"
#include "Safety/EntryMark.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

struct TrashItem {
    std::string path;  // the Trash folder + "/" + the entry's name
    FileIdentity identity;
    Measurement measurement;
    EntryMark mark;
    std::optional<Date> changed;  // only where the mark is empty


    friend bool operator==(const TrashItem&, const TrashItem&) = default;
};

struct TrashPlan {
    Uuid id;
    Date created;
    std::vector<TrashItem> items;

    [[nodiscard]] std::int64_t bytes() const;

    friend bool operator==(const TrashPlan&, const TrashPlan&) = default;
};

} // namespace velmora
