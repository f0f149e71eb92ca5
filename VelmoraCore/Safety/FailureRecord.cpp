/*
 * Marks a copy of the record as failed, then either appends it or proves by a trial encoding,
 * whose text is thrown away, that an append of several could take it.
 */
#include "Safety/FailureRecord.h"

#include <exception>

namespace velmora {

void appendFailure(OperationLog& log, LogRecord record, std::string message) noexcept {
    record.phase = Phase::failed;
    record.message = std::move(message);
    try {
        log.append(record);
    } catch (const std::exception&) {
        // Dropped on purpose: see the header.
    }
}

std::optional<LogRecord> failureRecord(LogRecord record, std::string message) noexcept {
    record.phase = Phase::failed;
    record.message = std::move(message);
    try {
        (void)journalLine(record);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return record;
}

} // namespace velmora
