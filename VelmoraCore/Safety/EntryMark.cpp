/*
 * Reduces an entry to its birth time, or its inode generation when it has no birth, and compares
 * such marks.
 */
#include "Safety/EntryMark.h"

namespace velmora {

EntryMark markOf(const FileInfo& entry) {
    return EntryMark{.born = entry.born, .generation = entry.born ? std::nullopt : entry.generation};
}

bool bearsMark(const FileInfo& entry, const EntryMark& mark) { return markOf(entry) == mark; }

bool isRecognisable(const EntryMark& mark) { return mark.born || mark.generation; }

} // namespace velmora
