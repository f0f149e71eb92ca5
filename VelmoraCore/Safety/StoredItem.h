// StoredItem.h: whether the entry where a record keeps its item is that item.
//
// Device and inode alone cannot tell: a file system hands a freed inode to
// the next file it makes, so once a stored entry is removed elsewhere (the
// Trash emptied by another program, say) a newcomer of the same name can
// carry the recorded identity. Its birth tells them apart. When an item is
// stored, its outcome record keeps the birth of the entry that arrived, read
// by the same look that proved it the planned item (LogRecord::born), and
// every later proof requires device, inode and exactly that birth, to the
// nanosecond. No clock is compared with another, so neither a newcomer that
// came in the record's own second nor one that came while the engine's
// clock ran ahead of the file system's passes, and the item itself passes
// however far the two clocks were apart. Only a newcomer made within the
// same tick of the kernel's coarse clock as the item itself (a few
// milliseconds at most, before the item was even set aside) would carry
// its birth.
//
// Where the file system keeps no birth time, the entry's last status change
// stands in, recorded the same way: the move into keeping set it, and
// anything that changes the entry since (a new link, a change of mode or
// owner, a write) makes it refused, never wrongly trusted.
//
// Records written before births were kept lack one; for them the record's
// date stands in, compared by the second as the journal keeps it: births
// up to the record's second pass, later ones do not.
#pragma once

#include "Platform/Clock.h"
#include "Platform/FileInfo.h"
#include "Safety/LogRecord.h"

namespace velmora {

// What an outcome record keeps of a stored entry to know it again.
[[nodiscard]] Date storedBirth(const FileInfo& entry);

// Whether `entry`, found at the record's stored path, is the recorded item.
[[nodiscard]] bool isRecordedItem(const FileInfo& entry, const LogRecord& record);

// Whether `entry`, found at the record's original path, is the recorded item
// put back: a rename keeps its birth, though not its last status change, so
// records that kept only that (and those that kept nothing) prove device and
// inode here.
[[nodiscard]] bool isItemAtOrigin(const FileInfo& entry, const LogRecord& record);

} // namespace velmora
