#include "Safety/StoredItem.h"

#include <chrono>

namespace velmora {

bool isRecordedItem(const FileInfo& entry, const LogRecord& record) {
    if (entry.identity != record.identity) return false;
    using std::chrono::floor;
    using std::chrono::seconds;
    const Date made = entry.born.value_or(entry.changed);
    return floor<seconds>(made) <= floor<seconds>(record.date);
}

} // namespace velmora
