#include "Model/RecordList.h"

#include "Model/WorkPool.h"

#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace velmora {

RecordList shareRecords(std::vector<LogRecord> records) {
    return std::make_shared<const std::vector<LogRecord>>(std::move(records));
}

void letGoOnWorker(RecordList list) {
    if (!list) return;
    (void)QtConcurrent::run(workPool(), [list = std::move(list)]() mutable { list.reset(); });
}

} // namespace velmora
