// PurgeInterrupted.h: whether a set-aside item may be missing part of itself.
//
// purgeInterrupted() holds for a finished move whose latest record is the
// engine's note that a permanent deletion began and whose folder no longer
// lies under its stored name: its own deletion began and stopped part way,
// so whatever is left of it (where isSetAside() looks) is no longer the
// whole item. A file there is whole: after its rename it goes in one
// unlink. The note alone says nothing: it is written for many items before
// any of them is reached. The history and the restore's report say so; two
// lstats at most, nothing changed on the disk.
#pragma once

#include "Safety/LogRecord.h"

namespace velmora {

[[nodiscard]] bool purgeInterrupted(const LogRecord& record);

} // namespace velmora
