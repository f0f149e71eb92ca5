#include "Safety/StoredItem.h"

#include "Safety/EntryMark.h"

#include <chrono>

namespace velmora {

bool isRecognisable(const FileInfo& entry) { return entry.born || entry.generation; }

void keepMark(LogRecord& record, const FileInfo& entry) {
    const EntryMark mark = markOf(entry);
    record.born = mark.born;
    record.generation = mark.generation;
}

bool isRecordedItem(const FileInfo& entry, const LogRecord& record) {
    if (entry.identity != record.identity) return false;
    if (record.generation) return entry.generation == record.generation;
    // The epoch an inode without room for a birth showed is no birth, and
    // that inode now shows none; a newcomer there has room for one.
    if (record.born == Date{}) return !entry.born;
    if (record.born) return entry.born.value_or(entry.changed) == *record.born;
    using std::chrono::floor;
    using std::chrono::seconds;
    return floor<seconds>(entry.born.value_or(entry.changed)) <= floor<seconds>(record.date);
}

bool isItemAtOrigin(const FileInfo& entry, const LogRecord& record) {
    if (entry.identity != record.identity) return false;
    if (record.generation) return entry.generation == record.generation;
    if (record.born && entry.born) return *entry.born == *record.born;
    return true;
}

} // namespace velmora
