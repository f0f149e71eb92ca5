// StoredItem.h: whether the entry where a record keeps its item is that item.
//
// Device and inode alone cannot tell: a file system hands a freed inode to
// the next file it makes, so once a stored entry is removed elsewhere (the
// Trash emptied by another program, say) a newcomer of the same name can
// carry the recorded identity. The record's date tells them apart without
// anything more in the journal: the item was made before it was set aside,
// and a newcomer can take its inode only after it is gone, so after the
// record was written. Births before the record pass, births after it do not.
//
// The journal keeps whole seconds, so births are compared by the second: a
// newcomer made within the record's own second is not told apart. Where the
// file system keeps no birth time, the entry's last status change stands in:
// the move into keeping set it before the record was written, and anything
// that changed the entry since makes it refused, never wrongly trusted.
#pragma once

#include "Platform/FileInfo.h"
#include "Safety/LogRecord.h"

namespace velmora {

// Whether `entry`, found at the record's stored path, is the recorded item.
[[nodiscard]] bool isRecordedItem(const FileInfo& entry, const LogRecord& record);

} // namespace velmora
