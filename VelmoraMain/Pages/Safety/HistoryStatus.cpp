/*
 * Words a record's state from its phase and destination, and only a finished move needs questions
 * about the item itself.
 */
#include "Pages/Safety/HistoryStatus.h"

#include "Model/PurgeInterrupted.h"
#include "Model/SetAside.h"

#include <QCoreApplication>

namespace velmora {

QString historyStatus(const LogRecord& record) {
    const auto tr = [](const char* text) { return QCoreApplication::translate("HistoryView", text); };
    const bool quarantine = record.destination == Destination::quarantine;
    switch (record.phase) {
    case Phase::done:
        // Being set aside is tested first, so an item that is gone reads as no longer there even
        // if its purge was interrupted.
        if (isSetAside(record) && purgeInterrupted(record))
            return quarantine ? tr("v karanténě, neúplné: trvalé mazání bylo přerušeno")
                              : tr("v koši, neúplné: trvalé mazání bylo přerušeno");
        if (isSetAside(record)) return quarantine ? tr("v karanténě") : tr("v koši");
        return quarantine ? tr("už není v karanténě") : tr("už není v koši");
    case Phase::failed: return tr("nepodařilo se, zůstalo na místě");
    case Phase::restored: return tr("obnoveno");
    case Phase::purged: return tr("trvale smazáno");
    case Phase::emptied: return tr("trvale smazáno z koše");
    case Phase::intent: return tr("nedokončeno");
    }
    // Reached only if the phase holds a value outside the cases above; it then reads like an
    // intent.
    return tr("nedokončeno");
}

} // namespace velmora
