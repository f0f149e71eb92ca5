// PurgeRemains.h: where a stored item lies once its permanent deletion began.
//
// The journal's note that a purge began is written for a whole chunk of
// items in one synced append, before any of them is touched, so the note
// alone cannot say whether an item is whole. The item's own first step can:
// a stored item is first renamed, inside the folder that holds it, to a name
// of its operation's own (purgeRemainsName), and only then deleted (a
// folder emptied first), so nothing that takes its stored name meanwhile is
// deleted in its stead. So an item still under its stored name is whole
// whatever the journal says, and a folder under the remains' name may miss
// part of itself; a file there is whole until it goes in one unlink. A purge
// that fails after that step leaves the item there, its record still saying
// the purge began: it is shown as incomplete, and restored or purged from
// there. The rename frees the stored name, and the user's Trash may give it
// to the next item trashed under it, so once a purge began the remains'
// name is looked at first; whether what stands there is the item is for the
// caller's proof (identity and mark) to say. The emptying of a Trash entry
// takes the same first step, under the remains' name of its own operation,
// but an entry whose emptying fails goes back to its own name (or the next
// free one), so its failed record means it stands where the user left it.
// Nothing here changes the disk.
#pragma once

#include "Platform/Uuid.h"
#include "Safety/LogRecord.h"

#include <optional>
#include <string>

namespace velmora {

// The name a stored item takes beside itself before it is deleted, and a
// Trash entry emptied under the id of its own operation.
[[nodiscard]] std::string purgeRemainsName(const Uuid& id);

// Whether the record's latest step is the note that a purge of its item began.
[[nodiscard]] bool purgeBegan(const LogRecord& record);

// Where to look for the record's item now: once its purge began, the
// remains' path beside its stored path when anything stands there (not
// proven to be the item); else its stored path. None without a stored path.
// One lstat at most; never throws.
[[nodiscard]] std::optional<std::string> storedItemPath(const LogRecord& record);

} // namespace velmora
