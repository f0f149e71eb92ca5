#include "Scanners/DuplicateReport.h"
#include "Scanners/DuplicateScanner.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

DuplicateFile copy(const char* path, std::uint64_t inode) { return DuplicateFile{path, FileIdentity{7, inode}, Date{}}; }

DuplicateGroup group(const char* hash, std::vector<DuplicateFile> files) { return DuplicateGroup{hash, 10, std::move(files)}; }

std::vector<DuplicateGroup> sample() {
    return {group("h1", {copy("/a/old", 1), copy("/a/mid", 2), copy("/a/new", 3)}),
            group("h2", {copy("/b/one", 4), copy("/b/two", 5)})};
}

struct Kept {
    std::string path;
    std::string keep;
};

std::vector<Kept> kept(const std::set<std::string>& selected) {
    std::vector<Kept> result;
    for (const CleanupRequest& request : DuplicateScanner::requests(sample(), selected)) {
        EXPECT_EQ(request.reason, "Duplicita");
        EXPECT_EQ(request.destination, Destination::trash);
        result.push_back({request.path, request.twin ? request.twin->keep : "none"});
    }
    return result;
}

bool operator==(const Kept& a, const Kept& b) { return a.path == b.path && a.keep == b.keep; }
void PrintTo(const Kept& k, std::ostream* os) { *os << k.path << " keeps " << k.keep; }

TEST(DuplicateRequests, TheOldestUnselectedCopyStays) {
    EXPECT_EQ(kept({}), std::vector<Kept>{}) << "nothing selected, nothing requested";
    EXPECT_EQ(kept({"/a/new", "/b/two"}), (std::vector<Kept>{{"/a/new", "/a/old"}, {"/b/two", "/b/one"}}));
    EXPECT_EQ(kept({"/a/old", "/a/new"}), (std::vector<Kept>{{"/a/old", "/a/mid"}, {"/a/new", "/a/mid"}}))
        << "with the oldest selected, the next oldest is kept for every request of the group";
    EXPECT_EQ(kept({"/b/one", "/b/two", "/a/mid"}), (std::vector<Kept>{{"/a/mid", "/a/old"}}))
        << "a group whose every copy is selected yields nothing";
}

TEST(DuplicateRequests, ProofNamesTheKeptIdentityAndTheGroupHash) {
    const auto requests = DuplicateScanner::requests(sample(), {"/b/one"});
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].twin, (TwinProof{"/b/two", FileIdentity{7, 5}, "h2"}));
}

TEST(DuplicateReportRemove, DropsThePathAndGroupsLeftAlone) {
    DuplicateReport report{sample(), 9, 1, 2, 3};
    report.remove("/a/mid");
    report.remove("/b/one");
    EXPECT_EQ(report, (DuplicateReport{{group("h1", {copy("/a/old", 1), copy("/a/new", 3)})}, 9, 1, 2, 3}))
        << "the other files keep their order, a group of one goes, the counters stay";
    EXPECT_EQ(report.extraBytes(), 10);
}

TEST(DuplicateReport, SavingOfEmptyGroupIsZero) {
    EXPECT_EQ(DuplicateGroup{}.extraBytes(), 0);
    EXPECT_EQ(DuplicateReport{}.extraBytes(), 0);
}

} // namespace
} // namespace velmora
