#include "Safety/StoredItem.h"

#include <chrono>

namespace velmora {

Date storedBirth(const FileInfo& entry) { return entry.born.value_or(entry.changed); }

bool isRecordedItem(const FileInfo& entry, const LogRecord& record) {
    if (entry.identity != record.identity) return false;
    if (record.born) return storedBirth(entry) == *record.born;
    using std::chrono::floor;
    using std::chrono::seconds;
    return floor<seconds>(storedBirth(entry)) <= floor<seconds>(record.date);
}

bool isItemAtOrigin(const FileInfo& entry, const LogRecord& record) {
    if (entry.identity != record.identity) return false;
    if (record.born && entry.born) return *entry.born == *record.born;
    return true;
}

} // namespace velmora
