// The Model's workers stand back for the window's thread: every thread of
// the pool, and a thread one of them starts (as the engine starts its item
// threads), runs at a higher nice value than the thread that handed the work.
#include "Model/WorkPool.h"

#include <QThreadPool>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <latch>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace velmora {
namespace {

int niceOfThisThread() { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())); }

TEST(WorkPool, EveryWorkerAndTheThreadsItStartsStandBack) {
    const int window = niceOfThisThread();
    QThreadPool& pool = *workPool();
    const int threads = pool.maxThreadCount();
    // Each task waits for all, so each runs on a thread of its own.
    const auto together = std::make_shared<std::latch>(threads);
    std::mutex guard;
    std::vector<int> workers;
    std::vector<int> started;
    for (int i = 0; i < threads; ++i)
        pool.start([&, together] {
            together->arrive_and_wait();
            int inner = 0;
            std::thread([&inner] { inner = niceOfThisThread(); }).join();
            const std::scoped_lock lock(guard);
            workers.push_back(niceOfThisThread());
            started.push_back(inner);
        });
    ASSERT_TRUE(pool.waitForDone(60'000));
    ASSERT_EQ(workers.size(), static_cast<std::size_t>(threads));
    for (const int nice : workers) EXPECT_GT(nice, window) << "a worker";
    for (const int nice : started) EXPECT_GT(nice, window) << "a thread a worker started";
}

} // namespace
} // namespace velmora
