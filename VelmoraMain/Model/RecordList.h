// RecordList.h: a list of journal records shared rather than copied.
//
// The history runs to 50,000 records and more, and copying or freeing that
// many holds the window for tens of milliseconds. So the Model, the history
// page and the worker threads share one list, which never changes once
// made, and the window's thread hands a list it has done with to
// letGoOnWorker() (WorkPool.h).
#pragma once

#include "Safety/LogRecord.h"

#include <memory>
#include <vector>

namespace velmora {

using RecordList = std::shared_ptr<const std::vector<LogRecord>>;

[[nodiscard]] RecordList shareRecords(std::vector<LogRecord> records);

} // namespace velmora
