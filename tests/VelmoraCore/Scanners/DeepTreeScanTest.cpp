#include "Scanners/DuplicateScanner.h"
#include "Scanners/StorageScanner.h"

#include "Support/ThrowawayTree.h"
#include "VelmoraCore/Files/DeepTree.h"

#include <gtest/gtest.h>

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
        const fs::path deepest = test::makeChain(m_root / "tree", 1100, 3000);
        for (const char* name : {"copy-1", "copy-2"}) std::ofstream(deepest / name) << std::string(20000, 'c');
    }
};

TEST_F(DeepTreeScan, StorageTotalAgreesWithDu) {
    const std::string tree = path("tree");
    const std::int64_t du = test::duBytes(tree);
    ASSERT_GT(du, 0);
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
    EXPECT_EQ(fs::path(report.groups.front().files.front().path).filename(), "copy-1");
    EXPECT_EQ(report.unreadable, 0);
}

} // namespace
} // namespace velmora
