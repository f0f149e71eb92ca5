// The overview's split of the used disk space: the fallback without a
// storage map, findings counted once, parts of 0 bytes left out, and the
// bar's scale when the parts add up to more than the disk.
#include "Pages/Activity/DiskParts.h"

#include <gtest/gtest.h>

#include <utility>

namespace velmora {
namespace {

// Feeds diskParts a used size, findings and optional folder totals, and compares the returned
// parts by position, name and size. The cases are data: one parameterized body builds the storage
// map and the reclaimable sum from a PartsCase, so a new rule needs a new case and no new code.
// The scale of the bar is tested apart, on parts written by hand.
constexpr std::int64_t GB = 1'000'000'000;
const std::vector<std::string> kRoots{"/home/ann", "/Applications"};

// An unmarked finding is one that diskParts still receives but that adds nothing to the
// reclaimable sum.
Finding finding(std::string path, std::int64_t bytes, bool unmarked = false) {
    Finding result;
    result.path = std::move(path);
    result.measurement.bytes = bytes;
    result.unmarked = unmarked;
    return result;
}

// The rule is also used as the test's name, so it must be unique and hold letters, digits or
// underscores.
struct PartsCase {
    const char* rule;
    std::int64_t used;
    std::vector<Finding> findings;
    // Nothing here means that no storage map exists, which is a different case from a map without
    // totals.
    std::optional<std::unordered_map<std::string, std::int64_t>> totals;
    std::vector<std::pair<const char*, std::int64_t>> expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the rule for a failed case, where
// it would otherwise dump the raw bytes of the struct.
void PrintTo(const PartsCase& c, std::ostream* out) { *out << c.rule; }

class DiskSplit : public ::testing::TestWithParam<PartsCase> {};

TEST_P(DiskSplit, ListsThePartsInOrder) {
    const PartsCase& c = GetParam();
    // The sum is built from the same findings that are passed below, so the two arguments cannot
    // disagree within a case.
    std::int64_t reclaimable = 0;
    for (const Finding& f : c.findings)
        if (!f.unmarked) reclaimable += f.measurement.bytes;
    std::optional<StorageMap> storage;
    if (c.totals) {
        storage.emplace();
        for (const auto& [folder, bytes] : *c.totals) storage->setTotal(folder, bytes);
    }
    const std::vector<DiskPart> parts = diskParts(c.used, reclaimable, storage, c.findings, kRoots);
    // Stops the test on a differing count, because the loop indexes both lists by the same i.
    ASSERT_EQ(parts.size(), c.expected.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        EXPECT_EQ(parts[i].name, QString::fromUtf8(c.expected[i].first)) << i;
        EXPECT_EQ(parts[i].bytes, c.expected[i].second) << i;
    }
}

// In the cases with a map the expected parts add up to the used space. For
// findingsSubtractedFromTheirFolder, Documents is 5 - 2 = 3, home is 30 - 3 - 2 = 25, and the
// system gets the rest, 100 - 3 - 25 - 2 = 70. Where findings exceed their folder, Desktop is 4 -
// 9, held at 0 and left out, and home is 10 - 9 = 1. Without a map, "Obsazeno" stays listed even
// at 0.
INSTANTIATE_TEST_SUITE_P(
    Rules, DiskSplit,
    ::testing::Values(
        PartsCase{"noMapUsedOnly", 40 * GB, {}, std::nullopt, {{"Obsazeno", 40 * GB}}},
        PartsCase{"noMapFindingsApart",
                  40 * GB,
                  {finding("/home/ann/Library/Caches/x", 3 * GB)},
                  std::nullopt,
                  {{"Obsazeno", 37 * GB}, {"K uklizení", 3 * GB}}},
        PartsCase{"noMapUsedNeverNegative",
                  1 * GB,
                  {finding("/home/ann/Library/Caches/x", 3 * GB)},
                  std::nullopt,
                  {{"Obsazeno", 0}, {"K uklizení", 3 * GB}}},
        PartsCase{"mapSplitsHomeAndLeavesOutEmptyParts",
                  100 * GB,
                  {},
                  std::unordered_map<std::string, std::int64_t>{{"/home/ann", 30 * GB},
                                                                {"/home/ann/Documents", 5 * GB},
                                                                {"/home/ann/Pictures", 10 * GB},
                                                                {"/Applications", 20 * GB}},
                  {{"Systém a ostatní", 50 * GB}, {"Aplikace", 20 * GB}, {"Dokumenty", 5 * GB}, {"Média", 10 * GB},
                   {"Domov", 15 * GB}}},
        PartsCase{"findingsSubtractedFromTheirFolder",
                  100 * GB,
                  {finding("/home/ann/Documents/old.iso", 2 * GB)},
                  std::unordered_map<std::string, std::int64_t>{{"/home/ann", 30 * GB},
                                                                {"/home/ann/Documents", 5 * GB}},
                  {{"Systém a ostatní", 70 * GB}, {"Dokumenty", 3 * GB}, {"Domov", 25 * GB}, {"K uklizení", 2 * GB}}},
        PartsCase{"findingsThatCannotBeSetAsideStayInTheirFolder",
                  100 * GB,
                  {finding("/home/ann/Documents/old.iso", 2 * GB, true)},
                  std::unordered_map<std::string, std::int64_t>{{"/home/ann", 30 * GB},
                                                                {"/home/ann/Documents", 5 * GB}},
                  {{"Systém a ostatní", 70 * GB}, {"Dokumenty", 5 * GB}, {"Domov", 25 * GB}}},
        PartsCase{"folderWhoseFindingsExceedItCountsZero",
                  50 * GB,
                  {finding("/home/ann/Desktop/big", 9 * GB)},
                  std::unordered_map<std::string, std::int64_t>{{"/home/ann", 10 * GB}, {"/home/ann/Desktop", 4 * GB}},
                  {{"Systém a ostatní", 40 * GB}, {"Domov", 1 * GB}, {"K uklizení", 9 * GB}}},
        PartsCase{"samePrefixIsNoParent",
                  10 * GB,
                  {finding("/home/ann/Documents2/x", 1 * GB)},
                  std::unordered_map<std::string, std::int64_t>{{"/home/ann/Documents", 2 * GB}},
                  {{"Systém a ostatní", 7 * GB}, {"Dokumenty", 2 * GB}, {"K uklizení", 1 * GB}}}),
    [](const auto& info) { return std::string(info.param.rule); });

// The parts sum to 110 GB, so a 200 GB disk keeps its own scale while a 100 GB one is widened to
// 110. With no disk size and no parts the result is 1, which keeps it usable as a divisor.
TEST(DiskBarScale, IsTheTotalUnlessThePartsAddUpToMore) {
    const std::vector<DiskPart> parts{{"a", 60 * GB, {}}, {"b", 50 * GB, {}}};
    EXPECT_EQ(barScale(200 * GB, parts), 200 * GB);
    EXPECT_EQ(barScale(100 * GB, parts), 110 * GB) << "the bar fills completely";
    EXPECT_EQ(barScale(0, {}), 1) << "never divides by 0";
}

} // namespace
} // namespace velmora
