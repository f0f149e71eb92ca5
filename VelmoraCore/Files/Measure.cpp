#include "Files/Measure.h"

#include "Files/TreeWalk.h"
#include "Platform/FileInfo.h"
#include "Platform/FileStatus.h"

#include <fcntl.h>

#include <unordered_set>

namespace velmora {
namespace {

// What a root that is no folder measures as: itself. Its size is all that is
// asked of it, so its mark (Platform/FileInfo.h) is not read.
Measurement measureEntry(const std::string& path) {
    Measurement result;
    const auto status = entryStatus(AT_FDCWD, path);
    const std::optional<FileInfo> info = status ? std::optional(status->info) : std::nullopt;
    if (!info) {
        result.unreadable = 1;
    } else if (info->isDataless) {
        result.skippedCloud = 1;
    } else {
        result.bytes = info->allocatedBytes;
        // A folder here was put in place after the walk refused to start: it cannot be listed as examined.
        if (info->isDirectory) result.unreadable = 1;
        else result.files = 1;
    }
    return result;
}

} // namespace

Measurement measure(const std::string& path) {
    auto walk = TreeWalk::start(path);
    if (!walk) return measureEntry(path);
    Measurement result;
    std::int32_t device = 0;
    std::unordered_set<FileIdentity> seen;
    while (const WalkEntry* entry = walk->next()) {
        const FileInfo& info = entry->status.info;
        switch (entry->event) {
        case WalkEvent::folder:
            if (info.isDataless) {
                ++result.skippedCloud;
                walk->skip();
            } else if (entry->level == 0) {
                device = info.identity.device;
                result.bytes += info.allocatedBytes;
            } else if (info.identity.device == device && !info.isMountRoot) {
                result.bytes += info.allocatedBytes;
            }
            break;
        case WalkEvent::unreadableFolder: ++result.unreadable; break;
        case WalkEvent::nonFolder:
            if (info.isDataless) {
                ++result.skippedCloud;
            } else if (info.links < 2 || seen.insert(info.identity).second) {
                result.bytes += info.allocatedBytes;
                ++result.files;
            }
            break;
        // An entry that vanished or cannot be examined is left out without trace.
        case WalkEvent::failed:
        case WalkEvent::folderDone: break;
        }
    }
    return result;
}

} // namespace velmora
