#include "Safety/PurgeRemains.h"

#include "Platform/FileInfo.h"
#include "Safety/JournalTexts.h"
#include "Support/PathText.h"

namespace velmora {

std::string purgeRemainsName(const Uuid& id) { return ".purging-" + id.text(); }

bool purgeBegan(const LogRecord& record) {
    return record.phase == Phase::done && record.message == journal::kPurgeBegan;
}

std::optional<std::string> storedItemPath(const LogRecord& record) {
    if (!record.storedPath || !purgeBegan(record)) return record.storedPath;
    // The remains first: the name they freed may belong to a newcomer by now.
    std::string remains = parentPath(*record.storedPath) + "/" + purgeRemainsName(record.id);
    if (fileInfo(remains)) return remains;
    return record.storedPath;
}

} // namespace velmora
