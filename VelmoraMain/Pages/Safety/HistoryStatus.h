// HistoryStatus.h: the status word of a history row.
//
// historyStatus() names where a record's item is, from its phase, its
// destination and, for a finished move, whether the item is still set
// aside (one lstat). An item whose permanent deletion began and stopped is
// named incomplete. The words are the app's Czech texts, looked up.
#pragma once

#include "Safety/LogRecord.h"

#include <QString>

namespace velmora {

[[nodiscard]] QString historyStatus(const LogRecord& record);

} // namespace velmora
