#include "Safety/StoredItem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace velmora {
namespace {

using namespace std::chrono_literals;

// The record's date as the journal keeps it: whole seconds.
const Date kSetAside = Date{std::chrono::seconds(1'800'000'000)};
const FileIdentity kItem{7, 4242};

struct BirthCase {
    const char* rule;
    FileIdentity identity;
    std::optional<Date> born;
    Date changed;
    bool recorded;
};

void PrintTo(const BirthCase& c, std::ostream* os) { *os << c.rule; }

class StoredItemRule : public ::testing::TestWithParam<BirthCase> {};

TEST_P(StoredItemRule, TellsTheItemFromANewcomerWithItsInode) {
    const BirthCase& c = GetParam();
    LogRecord record;
    record.date = kSetAside;
    record.identity = kItem;
    FileInfo entry;
    entry.identity = c.identity;
    entry.born = c.born;
    entry.changed = c.changed;
    EXPECT_EQ(isRecordedItem(entry, record), c.recorded);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, StoredItemRule,
    ::testing::Values(
        BirthCase{"bornLongBefore", kItem, kSetAside - 24h * 400, kSetAside, true},
        BirthCase{"bornWithinTheRecordsSecond", kItem, kSetAside + 999ms, kSetAside + 999ms, true},
        BirthCase{"bornInTheNextSecond", kItem, kSetAside + 1s, kSetAside + 1s, false},
        BirthCase{"bornADayLater", kItem, kSetAside + 24h, kSetAside + 24h, false},
        BirthCase{"otherInode", FileIdentity{7, 4243}, kSetAside - 1h, kSetAside - 1h, false},
        BirthCase{"otherDevice", FileIdentity{8, 4242}, kSetAside - 1h, kSetAside - 1h, false},
        BirthCase{"noBirthTimeChangedByTheMove", kItem, std::nullopt, kSetAside + 200ms, true},
        BirthCase{"noBirthTimeChangedLater", kItem, std::nullopt, kSetAside + 5s, false},
        BirthCase{"birthTimeOutweighsALaterChange", kItem, kSetAside - 1h, kSetAside + 24h, true}),
    [](const auto& info) { return std::string(info.param.rule); });

} // namespace
} // namespace velmora
