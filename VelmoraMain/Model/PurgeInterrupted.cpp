#include "Model/PurgeInterrupted.h"

#include "Platform/FileInfo.h"
#include "Safety/PurgeRemains.h"

namespace velmora {

bool purgeInterrupted(const LogRecord& record) {
    const auto item = storedItemPath(record);
    if (!item || item == record.storedPath) return false;
    // A file under the remains' name is whole: it goes in one unlink.
    const auto remains = fileInfo(*item);
    return remains && remains->isDirectory;
}

} // namespace velmora
