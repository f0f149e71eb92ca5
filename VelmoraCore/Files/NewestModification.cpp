#include "Files/NewestModification.h"

#include "Files/TreeWalk.h"
#include "Platform/FileTimes.h"

#include <fcntl.h>

namespace velmora {
std::optional<Date> newestModification(const std::string& path) {
    auto walk = TreeWalk::start(path);
    if (!walk) return modificationDate(AT_FDCWD, path);
    std::optional<Date> newest;
    while (const WalkEntry* entry = walk->next()) {
        switch (entry->event) {
        case WalkEvent::folder:
        case WalkEvent::nonFolder:
            if (const Date date = dateOfFileTime(entry->status.modifiedSeconds, entry->status.modifiedNanoseconds); !newest || date > *newest) newest = date;
            break;
        // A change may hide in what could not be read, so the age is unknown.
        case WalkEvent::unreadableFolder:
        case WalkEvent::failed: return std::nullopt;
        case WalkEvent::folderDone: break;
        }
    }
    return newest;
}

} // namespace velmora
