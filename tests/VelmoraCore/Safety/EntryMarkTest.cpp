#include "Safety/EntryMark.h"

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

} // namespace
} // namespace velmora
