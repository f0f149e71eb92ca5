/*
 * Tests the phase before anything else, so a move that is not done costs no look at the disk.
 */
#include "Model/SetAside.h"

#include "Platform/FileInfo.h"
#include "Safety/PurgeRemains.h"
#include "Safety/StoredItem.h"

namespace velmora {

bool isSetAside(const LogRecord& record) {
    if (record.phase != Phase::done) return false;
    const auto item = storedItemPath(record);
    if (!item) return false;
    const auto info = fileInfo(*item);
    return info && isRecordedItem(*info, record);
}

} // namespace velmora
