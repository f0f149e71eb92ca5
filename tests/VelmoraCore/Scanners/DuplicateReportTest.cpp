/*
 * Checks the arithmetic and bookkeeping on finished duplicate groups without touching the disk:
 * which copy a clean-up request keeps, what removing a path does to a report, and how much space a
 * group can free. The groups are built by hand from made-up paths, identities and sizes. The
 * request tests share sample() and flatten the results through kept(), while the saving rules run
 * as tables of cases.
 */
#include "Scanners/DuplicateReport.h"
#include "Scanners/DuplicateScanner.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Copies share device 7 and an empty date, so they differ by path and inode alone. Space on disk
// is left at its default, which is why the saving is 0 in the removal test below.
DuplicateFile copy(const char* path, std::uint64_t inode) { return DuplicateFile{path, FileIdentity{7, inode}, Date{}}; }

DuplicateGroup group(const char* hash, std::vector<DuplicateFile> files) { return DuplicateGroup{hash, 10, std::move(files)}; }

// The dates are all equal, so the order of the list stands for age: the first file of a group is
// its oldest.
std::vector<DuplicateGroup> sample() {
    return {group("h1", {copy("/a/old", 1), copy("/a/mid", 2), copy("/a/new", 3)}),
            group("h2", {copy("/b/one", 4), copy("/b/two", 5)})};
}

struct Kept {
    std::string path;
    std::string keep;
};

// Reduces the requests to pairs of removed path and kept path, and checks on the way the fields
// that should be the same in all of them. A request without a twin shows up as "none" instead of
// breaking the run.
std::vector<Kept> kept(const std::set<std::string>& selected) {
    std::vector<Kept> result;
    for (const CleanupRequest& request : DuplicateScanner::requests(sample(), selected)) {
        EXPECT_EQ(request.reason, "Duplicita");
        EXPECT_EQ(request.destination, Destination::trash);
        result.push_back({request.path, request.twin ? request.twin->keep : "none"});
    }
    return result;
}

// EXPECT_EQ on vectors of Kept needs this equality, and PrintTo makes a mismatch readable.
bool operator==(const Kept& a, const Kept& b) { return a.path == b.path && a.keep == b.keep; }
void PrintTo(const Kept& k, std::ostream* os) { *os << k.path << " keeps " << k.keep; }

TEST(DuplicateRequests, TheOldestUnselectedCopyStays) {
    EXPECT_EQ(kept({}), std::vector<Kept>{}) << "nothing selected, nothing requested";
    EXPECT_EQ(kept({"/a/new", "/b/two"}), (std::vector<Kept>{{"/a/new", "/a/old"}, {"/b/two", "/b/one"}}));
    // With old and new selected in h1, mid is the first one left, so both requests name it.
    EXPECT_EQ(kept({"/a/old", "/a/new"}), (std::vector<Kept>{{"/a/old", "/a/mid"}, {"/a/new", "/a/mid"}}))
        << "with the oldest selected, the next oldest is kept for every request of the group";
    EXPECT_EQ(kept({"/b/one", "/b/two", "/a/mid"}), (std::vector<Kept>{{"/a/mid", "/a/old"}}))
        << "a group whose every copy is selected yields nothing";
}

TEST(DuplicateRequests, ProofNamesTheKeptIdentityAndTheGroupHash) {
    const auto requests = DuplicateScanner::requests(sample(), {"/b/one"});
    ASSERT_EQ(requests.size(), 1u);
    // Inode 5 belongs to /b/two, the copy that stays, not to /b/one, which goes.
    EXPECT_EQ(requests[0].twin, (TwinProof{"/b/two", FileIdentity{7, 5}, "h2"}));
}

// Removing mid takes h1 from three files to two, so it stays. Removing one takes h2 from two files
// to one, and a single file is no duplicate.
TEST(DuplicateReportRemove, DropsThePathAndGroupsLeftAlone) {
    DuplicateReport report{sample(), 9, 1, 2, 3};
    report.remove("/a/mid");
    report.remove("/b/one");
    EXPECT_EQ(report, (DuplicateReport{{group("h1", {copy("/a/old", 1), copy("/a/new", 3)})}, 9, 1, 2, 3}))
        << "the other files keep their order, a group of one goes, the counters stay";
    EXPECT_EQ(report.extraBytes(), 0) << "copies that take no space free none";
}

struct Saving {
    std::vector<std::int64_t> allocated;  // each copy's space on disk
    std::int64_t extra;
};

void PrintTo(const Saving& saving, std::ostream* os) {
    for (const std::int64_t allocated : saving.allocated) *os << allocated << " ";
    *os << "-> " << saving.extra;
}

class DuplicateSaving : public ::testing::TestWithParam<Saving> {};

// The space on disk that keeping one copy frees at most; a copy's length
// (the group's `bytes`) plays no part.
TEST_P(DuplicateSaving, IsTheSpaceOnDiskOfAllCopiesButTheSmallest) {
    // The length of 1,000 matches none of the sizes in the cases, so a saving computed from it
    // would be noticed.
    DuplicateGroup group{"h", 1000, {}};
    for (const std::int64_t allocated : GetParam().allocated) group.files.push_back({"/c", {}, {}, allocated});
    EXPECT_EQ(group.extraBytes(), GetParam().extra);
    // The same group twice, so the report's total has to be double the group's.
    const DuplicateReport report{{group, group}};
    EXPECT_EQ(report.extraBytes(), 2 * GetParam().extra);
}

// In the last case the copies take 8192 + 4096 + 12288 = 24576 and the smallest stays, which
// leaves 20480. An empty group and a lone copy save nothing.
INSTANTIATE_TEST_SUITE_P(Cases, DuplicateSaving,
                         ::testing::Values(Saving{{}, 0}, Saving{{4096}, 0}, Saving{{4096, 4096, 4096}, 8192},
                                           Saving{{8192, 0}, 8192}, Saving{{8192, 4096, 12288}, 20480}));

// A copy whose file keeps another name (a hard link the report does not
// list) frees nothing when it goes: the saving is what the copies with a
// single name take, and a group without one offers none.
struct Names {
    const char* rule;
    std::vector<std::pair<std::int64_t, long>> copies;  // each copy's space on disk and names
    std::int64_t extra;
    bool offered;
};

void PrintTo(const Names& names, std::ostream* os) { *os << names.rule; }

class DuplicateNames : public ::testing::TestWithParam<Names> {};

TEST_P(DuplicateNames, CountOnlyCopiesWhoseDataGoesWithThem) {
    DuplicateGroup group{"h", 1000, {}};
    // The fifth value is the number of names the file has on disk.
    for (const auto& [allocated, links] : GetParam().copies) group.files.push_back({"/c", {}, {}, allocated, links});
    EXPECT_EQ(group.extraBytes(), GetParam().extra);
    EXPECT_EQ(group.offersSpace(), GetParam().offered);
    for (const DuplicateFile& file : group.files)
        EXPECT_EQ(file.freedBytes(), file.links > 1 ? 0 : file.allocatedBytes) << file.links << " names";
}

// A copy with several names can be the one that stays at no cost, so {2, 1, 1} names free both
// single ones: 2 * 4096 = 8192. When all have a single name, one of them must stay, so two copies
// free 4096. A lone copy has to stay as well and frees 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, DuplicateNames,
    ::testing::Values(Names{"single names", {{4096, 1}, {4096, 1}}, 4096, true},
                      Names{"the larger copy keeps another name", {{4096, 1}, {8192, 2}}, 4096, true},
                      Names{"two of three keep another name", {{4096, 1}, {4096, 2}, {4096, 3}}, 4096, true},
                      Names{"one of three keeps another name", {{4096, 2}, {4096, 1}, {4096, 1}}, 8192, true},
                      Names{"every copy keeps another name", {{4096, 2}, {4096, 2}}, 0, false},
                      Names{"one copy alone", {{4096, 1}}, 0, false}));

TEST(DuplicateReportRemove, DropsAGroupWhoseCopiesLeftAllKeepAnotherName) {
    DuplicateReport report{{DuplicateGroup{"h", 10,
                                           {{"/a/single", {7, 1}, {}, 4096, 1},
                                            {"/a/linked", {7, 2}, {}, 4096, 2},
                                            {"/a/alsoLinked", {7, 3}, {}, 4096, 2}}}}};
    // Two copies remain, enough for a group by number, but both have two names. It is the lack of
    // anything to free that drops the group.
    report.remove("/a/single");
    EXPECT_TRUE(report.groups.empty()) << "what is left cannot free anything, so the group is settled";
}

} // namespace
} // namespace velmora
