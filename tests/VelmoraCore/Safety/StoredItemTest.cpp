#include "Safety/StoredItem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>

namespace velmora {
namespace {

using namespace std::chrono_literals;

// The record's date as the journal keeps it: whole seconds.
const Date kSetAside = Date{std::chrono::seconds(1'800'000'000)};
const FileIdentity kItem{7, 4242};

// 1970-01-01 00:00:00, to the nanosecond.
const Date kEpoch{};

// The birth the record keeps of the item, to the nanosecond.
const Date kItemBorn = kSetAside - 2h + 123456789ns;

// The record of the item stored, and an entry found where it was looked for.
struct Sighting {
    LogRecord record;
    FileInfo entry;
};

Sighting sighting(std::optional<Date> recordedBirth, std::optional<std::uint32_t> recordedGeneration,
                  FileIdentity identity, std::optional<Date> born, Date changed,
                  std::optional<std::uint32_t> generation) {
    Sighting s;
    s.record.date = kSetAside;
    s.record.identity = kItem;
    s.record.born = recordedBirth;
    s.record.generation = recordedGeneration;
    s.entry.identity = identity;
    s.entry.born = born;
    s.entry.changed = changed;
    s.entry.generation = generation;
    return s;
}

struct BirthCase {
    const char* rule;
    std::optional<Date> recordedBirth;  // none in records written before births were kept
    FileIdentity identity;
    std::optional<Date> born;
    Date changed;
    bool recorded;
    // Where the file system keeps no birth time: the record's and the entry's.
    std::optional<std::uint32_t> recordedGeneration = std::nullopt;
    std::optional<std::uint32_t> generation = std::nullopt;
};

void PrintTo(const BirthCase& c, std::ostream* os) { *os << c.rule; }

class StoredItemRule : public ::testing::TestWithParam<BirthCase> {};

TEST_P(StoredItemRule, TellsTheItemFromANewcomerWithItsInode) {
    const BirthCase& c = GetParam();
    const auto [record, entry] = sighting(c.recordedBirth, c.recordedGeneration, c.identity, c.born, c.changed, c.generation);
    EXPECT_EQ(isRecordedItem(entry, record), c.recorded);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, StoredItemRule,
    ::testing::Values(
        // The recorded birth, and nothing else, tells them apart, whatever the clocks said.
        BirthCase{"theRecordedBirth", kItemBorn, kItem, kItemBorn, kSetAside + 24h, true},
        BirthCase{"theRecordedBirthAfterTheRecordsDate", kSetAside + 5s, kItem, kSetAside + 5s, kSetAside + 6s, true},
        BirthCase{"bornANanosecondLater", kItemBorn, kItem, kItemBorn + 1ns, kItemBorn + 1ns, false},
        BirthCase{"newcomerWithinTheRecordsSecond", kItemBorn, kItem, kSetAside + 10ms, kSetAside + 10ms, false},
        BirthCase{"newcomerBeforeTheRecordsDate", kItemBorn, kItem, kSetAside - 1h, kSetAside - 1h, false},
        BirthCase{"theRecordedBirthOtherInode", kItemBorn, FileIdentity{7, 4243}, kItemBorn, kItemBorn, false},
        BirthCase{"theRecordedBirthOtherDevice", kItemBorn, FileIdentity{8, 4242}, kItemBorn, kItemBorn, false},
        // Without birth times the status change the move set stands in, exactly.
        BirthCase{"noBirthTimeTheRecordedChange", kItemBorn, kItem, std::nullopt, kItemBorn, true},
        BirthCase{"noBirthTimeChangedSince", kItemBorn, kItem, std::nullopt, kItemBorn + 1s, false},
        // A record written before births were kept: dated by the second.
        BirthCase{"bornLongBefore", std::nullopt, kItem, kSetAside - 24h * 400, kSetAside, true},
        BirthCase{"bornWithinTheRecordsSecond", std::nullopt, kItem, kSetAside + 999ms, kSetAside + 999ms, true},
        BirthCase{"bornInTheNextSecond", std::nullopt, kItem, kSetAside + 1s, kSetAside + 1s, false},
        BirthCase{"bornADayLater", std::nullopt, kItem, kSetAside + 24h, kSetAside + 24h, false},
        BirthCase{"otherInode", std::nullopt, FileIdentity{7, 4243}, kSetAside - 1h, kSetAside - 1h, false},
        BirthCase{"otherDevice", std::nullopt, FileIdentity{8, 4242}, kSetAside - 1h, kSetAside - 1h, false},
        BirthCase{"noBirthTimeChangedByTheMove", std::nullopt, kItem, std::nullopt, kSetAside + 200ms, true},
        BirthCase{"noBirthTimeChangedLater", std::nullopt, kItem, std::nullopt, kSetAside + 5s, false},
        BirthCase{"birthTimeOutweighsALaterChange", std::nullopt, kItem, kSetAside - 1h, kSetAside + 24h, true},
        // Without birth times the generation, whatever happened to the status change.
        BirthCase{"theRecordedGeneration", std::nullopt, kItem, std::nullopt, kSetAside, true, 77, 77},
        BirthCase{"theRecordedGenerationChangedSince", std::nullopt, kItem, std::nullopt, kSetAside + 24h, true, 77,
                  77},
        BirthCase{"aNewcomersGenerationInTheSameSecond", std::nullopt, kItem, std::nullopt, kSetAside, false, 77, 78},
        BirthCase{"noGenerationToBeRead", std::nullopt, kItem, std::nullopt, kSetAside, false, 77, std::nullopt},
        BirthCase{"theRecordedGenerationOtherInode", std::nullopt, FileIdentity{7, 4243}, std::nullopt, kSetAside,
                  false, 77, 77},
        // A record that keeps a generation is proven by it whatever birth the entry shows now.
        BirthCase{"theRecordedGenerationWhateverTheBirth", std::nullopt, kItem, kItemBorn, kSetAside, true, 77, 77},
        BirthCase{"aNewcomersGenerationWhateverTheBirth", std::nullopt, kItem, kItemBorn, kSetAside, false, 77, 78},
        // Inodes given room for a birth only later (tune2fs -I 256) showed
        // one of exactly the epoch, and earlier builds kept it: that is no
        // birth, and the entry now shows none.
        BirthCase{"aRecordedBirthOfTheEpochIsNone", kEpoch, kItem, std::nullopt, kSetAside + 24h, true},
        BirthCase{"aRecordedBirthOfTheEpochNewcomerWithABirth", kEpoch, kItem, kSetAside + 1h, kSetAside + 1h,
                  false}),
    [](const auto& info) { return std::string(info.param.rule); });

TEST(KeepMark, KeepsTheBirthElseTheGeneration) {
    FileInfo entry;
    entry.changed = kSetAside;
    entry.generation = 77;
    LogRecord record;
    record.born = kItemBorn;  // whatever an earlier look kept
    EXPECT_FALSE(isRecognisable(FileInfo{}));
    EXPECT_TRUE(isRecognisable(entry));
    keepMark(record, entry);
    EXPECT_EQ(record.born, std::nullopt) << "no status change stands in any more";
    EXPECT_EQ(record.generation, 77u);
    entry.born = kItemBorn;
    keepMark(record, entry);
    EXPECT_EQ(record.born, kItemBorn);
    EXPECT_EQ(record.generation, std::nullopt) << "a birth is the mark where there is one";
}

// At the origin, where the restore's rename has set a new status change.
struct OriginCase {
    const char* rule;
    std::optional<Date> recordedBirth;
    FileIdentity identity;
    std::optional<Date> born;
    bool putBack;
    std::optional<std::uint32_t> recordedGeneration = std::nullopt;
    std::optional<std::uint32_t> generation = std::nullopt;
};

void PrintTo(const OriginCase& c, std::ostream* os) { *os << c.rule; }

class ItemAtOriginRule : public ::testing::TestWithParam<OriginCase> {};

TEST_P(ItemAtOriginRule, TellsTheItemPutBackFromANewcomerWithItsInode) {
    const OriginCase& c = GetParam();
    // The restore's rename set a new status change.
    const auto [record, entry] =
        sighting(c.recordedBirth, c.recordedGeneration, c.identity, c.born, kSetAside + 24h, c.generation);
    EXPECT_EQ(isItemAtOrigin(entry, record), c.putBack);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ItemAtOriginRule,
    ::testing::Values(OriginCase{"theRecordedBirth", kItemBorn, kItem, kItemBorn, true},
                      OriginCase{"aNewcomersBirth", kItemBorn, kItem, kSetAside + 24h, false},
                      OriginCase{"bornANanosecondLater", kItemBorn, kItem, kItemBorn + 1ns, false},
                      OriginCase{"otherInode", kItemBorn, FileIdentity{7, 4243}, kItemBorn, false},
                      // The status change an older record kept is changed by the rename itself.
                      OriginCase{"noBirthTimeTheStandInChanged", kItemBorn, kItem, std::nullopt, true},
                      OriginCase{"aRecordWithoutBirth", std::nullopt, kItem, kSetAside + 24h, true},
                      OriginCase{"aRecordWithoutBirthOtherDevice", std::nullopt, FileIdentity{8, 4242},
                                 kSetAside - 1h, false},
                      OriginCase{"theRecordedGeneration", std::nullopt, kItem, std::nullopt, true, 77, 77},
                      OriginCase{"aNewcomersGeneration", std::nullopt, kItem, std::nullopt, false, 77, 78},
                      OriginCase{"noGenerationToBeRead", std::nullopt, kItem, std::nullopt, false, 77, std::nullopt}),
    [](const auto& info) { return std::string(info.param.rule); });

} // namespace
} // namespace velmora
