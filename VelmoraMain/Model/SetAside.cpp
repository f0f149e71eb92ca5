#include "Model/SetAside.h"

#include "Platform/FileInfo.h"

namespace velmora {

bool isSetAside(const LogRecord& record) {
    if (record.phase != Phase::done || !record.storedPath) return false;
    const auto info = fileInfo(*record.storedPath);
    return info && info->identity.inode == record.identity.inode && info->identity.device == record.identity.device;
}

} // namespace velmora
