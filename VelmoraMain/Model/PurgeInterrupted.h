// PurgeInterrupted.h: whether a set-aside item may be missing part of itself.
//
// purgeInterrupted() holds for a finished move whose latest record is the
// engine's note that a permanent deletion began: the deletion stopped part
// way, so whatever is still stored is no longer the whole item. The history
// and the restore's report say so; nothing here touches the disk.
#pragma once

#include "Safety/LogRecord.h"

namespace velmora {

[[nodiscard]] bool purgeInterrupted(const LogRecord& record);

} // namespace velmora
