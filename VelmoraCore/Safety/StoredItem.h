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
// Where the file system keeps no birth time (ext2, ext3, ext4 with small
// inodes), the inode's generation takes its place (LogRecord::generation):
// the file system gives every inode it makes another one, and a rename, a
// deletion inside a folder or a change of mode leaves it as it is. So the
// remains of a stopped purge, renamed and partly deleted, are still the
// item, and a newcomer of any second is not. A record that keeps a
// generation is proven by it alone. An ext2 or ext4 given larger inodes
// later shows its older ones a birth of exactly the epoch, which counts as
// none (Platform/FileTimes.h), so their generation is still read; an entry
// with a real birth was made with room for it, after any such record, and
// carries no generation to match. An item that has neither is
// not stored at all (Refusal::unrecognisable()): nothing would tell it from a
// newcomer later, and a stored item that cannot be proven could never be
// restored or deleted.
//
// Older records keep the rules they were written under. Those that kept
// the entry's last status change in place of a missing birth still require
// exactly it; those written before births were kept have the record's date
// stand in, compared by the second as the journal keeps it: births up to
// the record's second pass, later ones do not.
#pragma once

#include "Platform/FileInfo.h"
#include "Safety/LogRecord.h"

namespace velmora {

// Whether `entry` carries a birth or a generation to be known again by.
[[nodiscard]] bool isRecognisable(const FileInfo& entry);

// Keeps in an outcome record what `entry`, the item where it is now stored, is known by.
void keepMark(LogRecord& record, const FileInfo& entry);

// Whether `entry`, found at the record's stored path, is the recorded item.
[[nodiscard]] bool isRecordedItem(const FileInfo& entry, const LogRecord& record);

// Whether `entry`, found at the record's original path, is the recorded item
// put back: a rename keeps its birth and its generation, though not its last
// status change, so records that kept only that prove device and inode here.
[[nodiscard]] bool isItemAtOrigin(const FileInfo& entry, const LogRecord& record);

} // namespace velmora
