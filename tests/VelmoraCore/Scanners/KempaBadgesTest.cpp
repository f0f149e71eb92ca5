/*
 * Checks how a cleanup history turns into two badges, one for the week and one for the month. The
 * tests build log records dated in days before one fixed moment and pass both to
 * KempaBadges::fromHistory, so no result depends on the clock. Having no badges at all differs
 * from having both flags false: the first means no finished cleanup up to now, the second that
 * there was one but neither rule holds.
 */
#include "Scanners/KempaBadges.h"

#include <gtest/gtest.h>

#include <chrono>

namespace velmora {
namespace {

const Date kNow = Date{} + std::chrono::seconds{1'750'000'000};

// A negative daysAgo gives a date after kNow: -1.0 / 24 is one hour ahead. Whole days convert
// exactly, which the boundary cases at 7.0 days need.
LogRecord record(Phase phase, double daysAgo) {
    LogRecord r;
    r.phase = phase;
    r.date = kNow - std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(daysAgo * 86'400.0));
    return r;
}

std::optional<KempaBadges> badges(const std::vector<LogRecord>& history) {
    return KempaBadges::fromHistory(history, kNow);
}

TEST(Badges, NoneWithoutAFinishedCleanup) {
    EXPECT_EQ(badges({}), std::nullopt);
    EXPECT_EQ(badges({record(Phase::intent, 1), record(Phase::failed, 2), record(Phase::restored, 3),
                      record(Phase::purged, 4), record(Phase::emptied, 5)}),
              std::nullopt);
    EXPECT_EQ(badges({record(Phase::done, -1.0 / 24)}), std::nullopt) << "a cleanup an hour in the future";
}

TEST(Badges, AWeekInOrderNeedsARecentCleanupAndNoTrouble) {
    EXPECT_EQ(badges({record(Phase::done, 6.9)}), (KempaBadges{true, false}));
    EXPECT_EQ(badges({record(Phase::done, 6.9), record(Phase::failed, 3)}), (KempaBadges{false, false}));
    EXPECT_EQ(badges({record(Phase::done, 6.9), record(Phase::intent, 7.0)}), (KempaBadges{false, false}))
        << "trouble exactly 7 days ago still counts";
    EXPECT_EQ(badges({record(Phase::done, 6.9), record(Phase::failed, 7.01)}), (KempaBadges{true, false}));
    EXPECT_EQ(badges({record(Phase::done, 1), record(Phase::intent, -2)}), (KempaBadges{false, false}))
        << "a future intent spoils the week";
    EXPECT_EQ(badges({record(Phase::done, 7.0)}), (KempaBadges{true, false})) << "7.0 days still counts";
    // At 7.5 days the cleanup still makes the badges exist, but it is too old for the week.
    EXPECT_EQ(badges({record(Phase::done, 7.5)}), (KempaBadges{false, false}));
    EXPECT_EQ(badges({record(Phase::done, 2), record(Phase::restored, 1), record(Phase::purged, 1)}),
              (KempaBadges{true, false}))
        << "restores and purges are no trouble";
}

TEST(Badges, AMonthNeedsACleanupInEachOfFourWeeks) {
    // Days 1, 8, 15 and 22 fall one each into [0, 7), [7, 14), [14, 21) and [21, 28).
    EXPECT_TRUE(badges({record(Phase::done, 1), record(Phase::done, 8), record(Phase::done, 15),
                        record(Phase::done, 22)})->month);
    EXPECT_FALSE(badges({record(Phase::done, 1), record(Phase::done, 8), record(Phase::done, 15),
                         record(Phase::done, 28)})->month)
        << "28 days lies outside [21, 28)";
    // 7.0 falls into [7, 14), not [0, 7): the first week is empty here.
    EXPECT_FALSE(badges({record(Phase::done, 7), record(Phase::done, 14), record(Phase::done, 21),
                         record(Phase::done, 27.9)})->month);
    // Lower bounds belong to their week, so even a cleanup at kNow itself fills the first one.
    EXPECT_TRUE(badges({record(Phase::done, 0), record(Phase::done, 7), record(Phase::done, 14),
                        record(Phase::done, 21)})->month);
    EXPECT_FALSE(badges({record(Phase::done, 1), record(Phase::failed, 8), record(Phase::done, 15),
                         record(Phase::done, 22)})->month)
        << "only finished cleanups fill a week";
}

} // namespace
} // namespace velmora
