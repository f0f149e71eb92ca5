#include "Model/WorkPool.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <latch>
#include <memory>
#include <thread>
#include <utility>

namespace velmora {

namespace {

// How many nice steps the workers stand back behind the thread that first
// asks for them (the window's), when it wants a busy processor too.
constexpr int kWorkerStepsBack = 2;
constexpr int kLowestNice = 19;

// Starts every thread of `pool` now, from a thread that stands back: Linux
// keeps the nice value per thread and a new thread takes its creator's,
// while Qt's thread priorities leave ordinary threads as they are. The
// threads never expire, so none is started again from the window's thread.
void startStandingBack(QThreadPool& pool) {
    pool.setExpiryTimeout(-1);
    std::thread starter([&pool] {
        // Behind the window's own value, which a program started with nice may have raised already.
        const auto self = static_cast<id_t>(::gettid());
        (void)::setpriority(PRIO_PROCESS, self, std::min(::getpriority(PRIO_PROCESS, self) + kWorkerStepsBack, kLowestNice));
        const int threads = pool.maxThreadCount();
        // Each waits for all, so every start takes a thread of its own.
        const auto started = std::make_shared<std::latch>(threads);
        for (int i = 0; i < threads; ++i) pool.start([started] { started->arrive_and_wait(); });
        started->wait();
    });
    starter.join();
}

} // namespace

QThreadPool* workPool() {
    static QThreadPool pool;
    static const bool ready = [] {
        startStandingBack(pool);
        // As with Qt's own pool, every task has ended before the application object goes.
        qAddPostRoutine([] { pool.waitForDone(); });
        return true;
    }();
    (void)ready;
    return &pool;
}

void letGoOnWorker(std::shared_ptr<const void> shared) {
    if (!shared) return;
    (void)QtConcurrent::run(workPool(), [shared = std::move(shared)]() mutable { shared.reset(); });
}

} // namespace velmora
