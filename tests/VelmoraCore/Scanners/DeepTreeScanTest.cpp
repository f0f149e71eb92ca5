/*
 * Runs the storage and duplicate scanners on folder trees that strain two limits of the system:
 * how many descriptors may be open and how long a path may be. The fixtures build their tree under
 * m_root in SetUp, and the tests pass its path to a scanner and compare the result with du's total
 * or with the copies planted there. Where a scan runs under runShortOfDescriptors, the lambda
 * folds its verdict into 0 or 1, and the test expects 0.
 */
#include "Scanners/DuplicateScanner.h"
#include "Scanners/StorageScanner.h"

#include "Files/DirectoryTree.h"
#include "Platform/FileStatus.h"
#include "Platform/UniqueFd.h"
#include "Support/ThrowawayTree.h"
#include "VelmoraCore/Files/DeepTree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <fstream>

namespace velmora {
namespace {

using test::ThrowawayTree;
namespace fs = std::filesystem;

bool noCloud(const std::string&, std::uint32_t) { return false; }
bool notCancelled() { return false; }

// Deeper than the usual limit of 1,024 descriptors, with a file at every
// level and a pair of equal files at the bottom.
class DeepTreeScan : public ThrowawayTree {
protected:
    void SetUp() override {
        ThrowawayTree::SetUp();
        // With 1,100 levels, a walk that kept one descriptor open per level would pass 1,024
        // before it reached the bottom.
        const fs::path deepest = test::makeChain(m_root / "tree", 1100, 3000);
        // The pair's 20,000 bytes clear the minimum of 10,000 that this fixture's duplicate tests
        // pass to the scan. The temporary streams close at the end of the statement, so the bytes
        // are written out before a scan starts.
        for (const char* name : {"copy-1", "copy-2"}) std::ofstream(deepest / name) << std::string(20000, 'c');
    }
};

TEST_F(DeepTreeScan, StorageTotalAgreesWithDu) {
    const std::string tree = path("tree");
    const std::int64_t du = test::duBytes(tree);
    // A total the scan lacks is read as 0 below, so a du figure of 0 would let a failed scan pass.
    ASSERT_GT(du, 0);
    // Scans anew on each call, so the second expectation walks the whole tree again while
    // descriptors are short.
    const auto total = [&] { return StorageScanner::scan({tree}, notCancelled, noCloud).total(tree).value_or(0); };
    EXPECT_EQ(total(), du);
    EXPECT_EQ(test::runShortOfDescriptors(4, [&] { return total() == du ? 0 : 1; }), 0)
        << "with four descriptors to spare the total should still be du's";
}

TEST_F(DeepTreeScan, DuplicatesAtTheBottomAreFound) {
    const DuplicateReport report =
        DuplicateScanner::scan({path("tree")}, path("home"), 10000, notCancelled, noCloud, [](int, int) {});
    ASSERT_EQ(report.groups.size(), 1U);
    ASSERT_EQ(report.groups.front().files.size(), 2U);
    // copy-1 is written first and also sorts first by name, so it leads whether age or path
    // decides.
    EXPECT_EQ(fs::path(report.groups.front().files.front().path).filename(), "copy-1");
    EXPECT_EQ(report.unreadable, 0);
}

// Folders of long names, so the deepest files' paths are longer than any
// path the kernel takes at once (PATH_MAX, 4,096 bytes): a pair at the
// bottom, a third copy at the top.
class LongPathScan : public ThrowawayTree {
protected:
    void SetUp() override {
        ThrowawayTree::SetUp();
        m_deepest = path("tree");
        fs::create_directories(m_root / "tree");
        std::ofstream(m_root / "tree/copy-0") << std::string(20000, 'l');
        UniqueFd folder{::open(path("tree").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
        // The 24 names are 200 letters long, from all a to all x. With the slash a level adds 201
        // bytes, so the path grows by 24 * 201 = 4,824 and passes 4,096, though no single call is
        // given more than one name. The loop ends early if a folder fails to open, which the
        // assertion after it reports.
        for (int level = 0; level < 24 && folder; ++level) {
            const std::string name = std::string(200, static_cast<char>('a' + level));
            ASSERT_EQ(::mkdirat(folder.get(), name.c_str(), 0755), 0);
            // The next folder is opened through the current descriptor before the assignment
            // replaces it.
            folder = UniqueFd{::openat(folder.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
            m_deepest += "/" + name;
        }
        ASSERT_TRUE(folder);
        for (const char* name : {"copy-1", "copy-2"}) {
            const UniqueFd fd{::openat(folder.get(), name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644)};
            const std::string text(20000, 'l');
            ASSERT_EQ(::write(fd.get(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
        }
    }

    // Removed by descriptor: the deepest paths are too long for a removal by path.
    void TearDown() override {
        removeDeepTree();
        ThrowawayTree::TearDown();
    }
    // Kept apart from TearDown because a failed ASSERT returns from the function it stands in:
    // here it leaves this helper alone, and the fixture's own TearDown still runs.
    void removeDeepTree() {
        const UniqueFd root{::open(m_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
        struct stat status {};
        ASSERT_TRUE(root && ::fstat(root.get(), &status) == 0);
        EXPECT_EQ(removeTree(root.get(), "tree", deviceNumber(status.st_dev)), 0);
    }

    // Text of the deepest folder's path, only measured and compared, since the kernel would refuse
    // it as an argument.
    std::string m_deepest;
};

TEST_F(LongPathScan, CopiesBelowThePathLimitAreFound) {
    ASSERT_GT(m_deepest.size(), std::size_t{PATH_MAX});
    const DuplicateReport report =
        DuplicateScanner::scan({path("tree")}, path("home"), 1, notCancelled, noCloud, [](int, int) {});
    ASSERT_EQ(report.groups.size(), 1U) << "unreadable " << report.unreadable;
    std::vector<std::string> paths;
    for (const DuplicateFile& file : report.groups.front().files) paths.push_back(file.path);
    // The order within the group depends on file times, so the paths are sorted first. The deep
    // copies then lead, because their next name begins with a, before the c of copy-0.
    std::ranges::sort(paths);
    EXPECT_EQ(paths, (std::vector{m_deepest + "/copy-1", m_deepest + "/copy-2", path("tree/copy-0")}));
    EXPECT_EQ(report.unreadable, 0);
}

TEST_F(DeepTreeScan, DuplicatesAtTheBottomAreFoundShortOfDescriptors) {
    const std::string tree = path("tree");
    const std::string home = path("home");
    // Same search as in the roomy case, with the three checks joined into one exit value: one
    // group, two files, nothing unreadable.
    EXPECT_EQ(test::runShortOfDescriptors(4, [&] {
                  const DuplicateReport report =
                      DuplicateScanner::scan({tree}, home, 10000, notCancelled, noCloud, [](int, int) {});
                  return report.groups.size() == 1 && report.groups.front().files.size() == 2 && report.unreadable == 0
                             ? 0
                             : 1;
              }),
              0);
}

} // namespace
} // namespace velmora
