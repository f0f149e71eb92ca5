// The few threads of one operation's items: each item worked once, and a
// caller that watches hears of the items done while another is still being
// worked on, so what it reports can follow what is gone; no more threads
// than the cores the caller may run on.
#include "Safety/ItemWorkers.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace velmora {
namespace {

using namespace std::chrono_literals;

struct CallerCase {
    const char* rule;
    ItemWorkers::Caller caller;
    std::size_t count;
};

void PrintTo(const CallerCase& c, std::ostream* os) { *os << c.rule; }

class EveryItem : public ::testing::TestWithParam<CallerCase> {};

TEST_P(EveryItem, IsWorkedExactlyOnce) {
    const CallerCase& c = GetParam();
    const auto times = std::make_unique<std::atomic<int>[]>(c.count);
    {
        ItemWorkers workers(c.count, [&](std::size_t i) { times[i].fetch_add(1); }, c.caller);
        if (c.caller == ItemWorkers::Caller::works)
            workers.finish();
        else
            workers.watch([] {}, 1ms);
    }
    for (std::size_t i = 0; i < c.count; ++i) EXPECT_EQ(times[i].load(), 1) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Callers, EveryItem,
    ::testing::Values(CallerCase{"workingCallerManyItems", ItemWorkers::Caller::works, 1000},
                      CallerCase{"workingCallerOneItem", ItemWorkers::Caller::works, 1},
                      CallerCase{"watchingCallerManyItems", ItemWorkers::Caller::watches, 1000},
                      CallerCase{"watchingCallerOneItem", ItemWorkers::Caller::watches, 1},
                      CallerCase{"watchingCallerNoItem", ItemWorkers::Caller::watches, 0}),
    [](const ::testing::TestParamInfo<CallerCase>& info) { return std::string(info.param.rule); });

// The last item waits until the watching caller has seen the two before it
// done: a caller that heard of nothing before every item ended never frees it.
TEST(ItemWorkers, AWatchingCallerHearsOfItemsDoneWhileAnotherIsStillWorkedOn) {
    std::atomic<bool> done[3] = {false, false, false};
    std::promise<void> seen;
    std::shared_future<void> seenTwo = seen.get_future().share();
    std::atomic<bool> told = false;
    bool freedByTheCaller = false;
    {
        ItemWorkers workers(
            3,
            [&](std::size_t i) {
                // Bounded, so a fault fails the test rather than hanging it.
                if (i == 2) freedByTheCaller = seenTwo.wait_for(60s) == std::future_status::ready;
                done[i] = true;
            },
            ItemWorkers::Caller::watches);
        workers.watch(
            [&] {
                if (done[0] && done[1] && !done[2] && !told.exchange(true)) seen.set_value();
            },
            5ms);
    }
    EXPECT_TRUE(freedByTheCaller) << "the caller heard nothing while the last item was worked on";
    EXPECT_TRUE(done[2]);
}

// A process pinned to one core (taskset, a container's cpuset) sees the
// machine's count of cores all the same: threads started by that count
// would only take turns on the one core, ahead of the window's thread.
TEST(ItemWorkers, ACallerPinnedToOneCoreWorksEveryItemItself) {
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    int first = 0;
    while (!CPU_ISSET(first, &before)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);

    std::mutex mutex;
    std::set<std::thread::id> threads;
    {
        ItemWorkers workers(100, [&](std::size_t) {
            {
                const std::lock_guard lock(mutex);
                threads.insert(std::this_thread::get_id());
            }
            // Gives the core away, so any other thread of the workers gets its turn.
            std::this_thread::sleep_for(1ms);
        });
        workers.finish();
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
}

} // namespace
} // namespace velmora
