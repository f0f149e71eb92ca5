// SetAside.h: whether a journal record's item is still held by the app.
//
// isSetAside() holds when the record is a finished move (phase done, with a
// stored path) and the entry where its item lies (Safety/PurgeRemains.h: the
// stored path, or what a purge stopped part way left beside it), examined
// without following a final link, is the recorded item (Safety/StoredItem.h).
// An item moved out of the quarantine or the Trash by hand, or replaced
// there by another file of the same name, even one that was given its freed
// inode, is no longer set aside. Never throws; two lstats at most per call.
#pragma once

#include "Safety/LogRecord.h"

namespace velmora {

[[nodiscard]] bool isSetAside(const LogRecord& record);

} // namespace velmora
