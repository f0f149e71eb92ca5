// FailureRecord.h: the journal's note that an item's step failed.
//
// appendFailure() writes `record` as phase failed with `message`, on a
// best-effort basis: when the journal itself refuses the line, the item's
// own error is still what the caller must hear, so the journal's error is
// dropped and reconcile() later settles the intent left open. Never throws.
// failureRecord() makes the same record for an append of several: nothing
// when the line could not be written, so that the others still can.
#pragma once

#include "Safety/LogRecord.h"
#include "Safety/OperationLog.h"

#include <optional>
#include <string>

namespace velmora {

void appendFailure(OperationLog& log, LogRecord record, std::string message) noexcept;
[[nodiscard]] std::optional<LogRecord> failureRecord(LogRecord record, std::string message) noexcept;

} // namespace velmora
