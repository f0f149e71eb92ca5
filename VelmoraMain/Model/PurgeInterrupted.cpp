#include "Model/PurgeInterrupted.h"

#include "Safety/PurgeRemains.h"

namespace velmora {

bool purgeInterrupted(const LogRecord& record) {
    const auto item = storedItemPath(record);
    return item && item != record.storedPath;
}

} // namespace velmora
