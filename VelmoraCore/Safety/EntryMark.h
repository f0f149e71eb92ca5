// EntryMark.h: what tells a planned entry from a newcomer given its inode.
//
// A file system hands a freed inode to the next file it makes, so once an
// entry is deleted elsewhere, another of the same name can carry its device
// and inode. A plan therefore keeps, beside the identity, the entry's mark
// as the look that planned it read it: its birth, to the nanosecond, or,
// where the file system keeps no birth time, its inode's generation
// (Platform/FileInfo.h). Every proof before a planned entry is deleted or
// moved requires the same mark again, so a newcomer fails as changed since
// the plan, whatever second it came in. An entry that has neither (any
// entry on FUSE, a link where there are no births) has an empty mark: a
// cleanup plan refuses it, and a Trash plan keeps its last status change
// beside it (Safety/TrashPlan.h).
#pragma once

#include "Platform/Clock.h"
#include "Platform/FileInfo.h"

#include <cstdint>
#include <optional>

namespace velmora {

struct EntryMark {
    std::optional<Date> born;
    std::optional<std::uint32_t> generation;  // only where there is no birth

    friend bool operator==(const EntryMark&, const EntryMark&) = default;
};

// The mark `entry` is known by.
[[nodiscard]] EntryMark markOf(const FileInfo& entry);

// Whether `entry` bears exactly `mark`.
[[nodiscard]] bool bearsMark(const FileInfo& entry, const EntryMark& mark);

// Whether the mark tells its entry from a newcomer at all: it holds a birth or a generation.
[[nodiscard]] bool isRecognisable(const EntryMark& mark);

} // namespace velmora
