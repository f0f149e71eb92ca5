/*
 * Moves a vector of records into a shared immutable list without copying them.
 */
#include "Model/RecordList.h"

#include <utility>

namespace velmora {

RecordList shareRecords(std::vector<LogRecord> records) {
    return std::make_shared<const std::vector<LogRecord>>(std::move(records));
}

} // namespace velmora
