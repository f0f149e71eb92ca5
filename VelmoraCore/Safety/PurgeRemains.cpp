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
    if (!record.storedPath) return std::nullopt;
    if (!purgeBegan(record) || fileInfo(*record.storedPath)) return record.storedPath;
    return parentPath(*record.storedPath) + "/" + purgeRemainsName(record.id);
}

} // namespace velmora
