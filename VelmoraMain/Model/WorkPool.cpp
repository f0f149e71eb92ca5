#include "Model/WorkPool.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace velmora {

QThreadPool* workPool() {
    static QThreadPool pool;
    // As with Qt's own pool, every task has ended before the application object goes.
    static const bool waitedForAtExit = [] {
        qAddPostRoutine([] { pool.waitForDone(); });
        return true;
    }();
    (void)waitedForAtExit;
    return &pool;
}

} // namespace velmora
