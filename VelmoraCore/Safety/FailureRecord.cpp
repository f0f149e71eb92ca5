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

} // namespace velmora
