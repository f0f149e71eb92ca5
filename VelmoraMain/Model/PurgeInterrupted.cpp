#include "Model/PurgeInterrupted.h"

#include "Safety/JournalTexts.h"

namespace velmora {

bool purgeInterrupted(const LogRecord& record) {
    return record.phase == Phase::done && record.message == journal::kPurgeBegan;
}

} // namespace velmora
