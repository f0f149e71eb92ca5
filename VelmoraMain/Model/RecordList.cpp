#include "Model/RecordList.h"

#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace velmora {

RecordList shareRecords(std::vector<LogRecord> records) {
    return std::make_shared<const std::vector<LogRecord>>(std::move(records));
}

void letGoOnWorker(RecordList list) {
    if (!list) return;
    (void)QtConcurrent::run([list = std::move(list)]() mutable { list.reset(); });
}

} // namespace velmora
