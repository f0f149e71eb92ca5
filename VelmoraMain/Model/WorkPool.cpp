#include "Model/WorkPool.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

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

void letGoOnWorker(std::shared_ptr<const void> shared) {
    if (!shared) return;
    (void)QtConcurrent::run(workPool(), [shared = std::move(shared)]() mutable { shared.reset(); });
}

} // namespace velmora
