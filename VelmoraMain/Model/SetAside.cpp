#include "Model/SetAside.h"

#include "Platform/FileInfo.h"
#include "Safety/StoredItem.h"

namespace velmora {

bool isSetAside(const LogRecord& record) {
    if (record.phase != Phase::done || !record.storedPath) return false;
    const auto info = fileInfo(*record.storedPath);
    return info && isRecordedItem(*info, record);
}

} // namespace velmora
