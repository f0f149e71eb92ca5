#include "Safety/EntryMark.h"

#include "Platform/FileStatus.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>

namespace velmora {
namespace {

using namespace std::chrono_literals;

const Date kBorn = Date{std::chrono::seconds(1'800'000'000)} + 123456789ns;

FileInfo entry(std::optional<Date> born, std::optional<std::uint32_t> generation) {
    FileInfo info;
    info.identity = FileIdentity{7, 4242};
    info.born = born;
    info.generation = generation;
    info.changed = kBorn + 5s;
    return info;
}

// What a plan kept of the entry, and what the entry at its name shows when it is proven again.
struct MarkCase {
    const char* rule;
    FileInfo planned;
    FileInfo shown;
    bool same;
};

void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.rule; }

class PlannedEntryMark : public ::testing::TestWithParam<MarkCase> {};

TEST_P(PlannedEntryMark, TellsThePlannedEntryFromOneGivenItsInode) {
    const MarkCase& c = GetParam();
    EXPECT_EQ(bearsMark(c.shown, markOf(c.planned)), c.same);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, PlannedEntryMark,
    ::testing::Values(
        MarkCase{"theSameBirth", entry(kBorn, std::nullopt), entry(kBorn, std::nullopt), true},
        MarkCase{"aBirthOneNanosecondLater", entry(kBorn, std::nullopt), entry(kBorn + 1ns, std::nullopt), false},
        MarkCase{"aBirthNoLongerShown", entry(kBorn, std::nullopt), entry(std::nullopt, 9), false},
        MarkCase{"theSameGeneration", entry(std::nullopt, 9), entry(std::nullopt, 9), true},
        MarkCase{"anotherGeneration", entry(std::nullopt, 9), entry(std::nullopt, 10), false},
        MarkCase{"aGenerationNoLongerRead", entry(std::nullopt, 9), entry(std::nullopt, std::nullopt), false},
        MarkCase{"aBirthWhereAGenerationWasPlanned", entry(std::nullopt, 9), entry(kBorn, std::nullopt), false},
        MarkCase{"neitherThenNorNow", entry(std::nullopt, std::nullopt), entry(std::nullopt, std::nullopt), true},
        MarkCase{"aGenerationBesideABirthIsNotPartOfIt", entry(kBorn, 3), entry(kBorn, 4), true}),
    [](const auto& info) { return std::string(info.param.rule); });

// What the kernel's answer of a look shows of the entry's birth, and the
// mark the look keeps: the birth, or where there is none the generation.
struct AnswerCase {
    const char* rule;
    bool birthAnswered;  // STATX_BTIME in the answer's mask
    std::int64_t seconds;
    std::int64_t nanoseconds;
    EntryMark mark;  // the inode's generation being 77
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.rule; }

class MarkOfTheKernelsAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(MarkOfTheKernelsAnswer, IsTheBirthElseTheGeneration) {
    const AnswerCase& c = GetParam();
    struct statx answer {};
    answer.stx_mask = c.birthAnswered ? STATX_BTIME : 0;
    answer.stx_btime.tv_sec = c.seconds;
    answer.stx_btime.tv_nsec = static_cast<std::uint32_t>(c.nanoseconds);
    int asked = 0;
    FileInfo info;
    readMark(info, answer, [&] {
        ++asked;
        return std::optional<std::uint32_t>(77);
    });
    EXPECT_EQ(markOf(info), c.mark);
    EXPECT_EQ(asked, c.mark.generation ? 1 : 0) << "the generation is read only where there is no birth";
}

INSTANTIATE_TEST_SUITE_P(
    Rules, MarkOfTheKernelsAnswer,
    ::testing::Values(
        AnswerCase{"aBirth", true, 1'800'000'000, 123'456'789, EntryMark{kBorn, std::nullopt}},
        AnswerCase{"noBirthKept", false, 0, 0, EntryMark{std::nullopt, 77}},
        // ext4 shows an inode made before it had room for a birth (tune2fs -I 256) exactly the epoch.
        AnswerCase{"aBirthOfExactlyTheEpoch", true, 0, 0, EntryMark{std::nullopt, 77}},
        AnswerCase{"aNanosecondAfterTheEpoch", true, 0, 1, EntryMark{Date{1ns}, std::nullopt}},
        AnswerCase{"aNanosecondBeforeTheEpoch", true, -1, 999'999'999, EntryMark{Date{-1ns}, std::nullopt}}),
    [](const auto& info) { return std::string(info.param.rule); });

} // namespace
} // namespace velmora
