// The few threads of one operation's items: each item worked once, and a
// caller that watches hears of the items done while another is still being
// worked on, so what it reports can follow what is gone.
#include "Safety/ItemWorkers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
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

} // namespace
} // namespace velmora
