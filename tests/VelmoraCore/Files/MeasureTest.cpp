/*
 * Checks what measuring a path adds up: allocated bytes, the number of files, and entries that
 * could not be read. Each test builds a tree, works out the expected figures from the entries' own
 * sizes or from du, and compares whole Measurement values. Cases that need another user, few
 * descriptors or mounts run inside helpers that hand back only a status or a string, so the
 * comparison or the formatting happens inside them.
 */
#include "Files/Measure.h"

#include "Platform/FileInfo.h"
#include "Support/ThrowawayTree.h"
#include "VelmoraCore/Files/DeepTree.h"
#include "VelmoraCore/Safety/MountNamespace.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace velmora {
namespace {

using test::ThrowawayTree;
namespace fs = std::filesystem;

// Makes a failed comparison readable, and lets a measurement leave the mount namespace as a
// string.
std::string text(const Measurement& m) {
    return fmt::format("bytes {} files {} cloud {} unreadable {}", m.bytes, m.files, m.skippedCloud, m.unreadable);
}

class Measure : public ThrowawayTree {
protected:
    // Allocated space depends on the file system, so expected values are read from the entries and
    // not written as numbers. The entry must exist.
    std::int64_t size(const char* relative) const { return fileInfo(path(relative))->allocatedBytes; }
};

TEST_F(Measure, MissingRootIsOneUnreadableEntry) {
    EXPECT_EQ(measure(path("missing")), (Measurement{0, 0, 0, 1}));
}

TEST_F(Measure, SingleEntries) {
    write("file", std::string(20000, 'x'));
    fs::create_directory(m_root / "empty");
    EXPECT_EQ(measure(path("file")), (Measurement{size("file"), 1, 0, 0}));
    EXPECT_EQ(measure(path("empty")), (Measurement{size("empty"), 0, 0, 0})) << "a folder is never a file";
}

TEST_F(Measure, CountsHardLinksOnceAndLinksAsThemselves) {
    write("tree/a", std::string(40000, 'a'));
    fs::create_hard_link(m_root / "tree/a", m_root / "tree/a2");
    fs::create_directories(m_root / "tree/sub");
    fs::create_hard_link(m_root / "tree/a", m_root / "tree/sub/a3");
    write("outside", std::string(30000, 'o'));
    fs::create_hard_link(m_root / "outside", m_root / "tree/fromOutside");
    write("big/huge", std::string(200000, 'h'));
    fs::create_directory_symlink(m_root / "big", m_root / "tree/toBig");

    const Measurement m = measure(path("tree"));
    const std::int64_t linkSize = size("tree/toBig");
    // Three files: "a" once for its three names, "outside" through its name in the tree, and the
    // link itself. The 200,000 bytes behind the link are not in the sum.
    EXPECT_EQ(m, (Measurement{size("tree") + size("tree/sub") + size("tree/a") + size("outside") + linkSize, 3, 0, 0}))
        << text(m);
    EXPECT_EQ(measure(path("tree/toBig")), (Measurement{linkSize, 1, 0, 0})) << "a link root is not followed";
}

TEST_F(Measure, UnlistableFolderCountsItsOwnSizeAndOneUnreadable) {
    write("tree/locked/hidden", std::string(50000, 'h'));
    write("tree/open", std::string(10000, 'o'));
    // The other user needs search permission here, or it could not reach the tree at all.
    fs::permissions(m_root, fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
    fs::permissions(m_root / "tree", fs::perms::owner_all | fs::perms::others_all | fs::perms::group_all);
    fs::permissions(m_root / "tree/open", fs::perms::owner_all | fs::perms::others_read);
    fs::permissions(m_root / "tree/locked", fs::perms::none);
    // "hidden" is missing from the sum because its folder cannot be listed; that folder still adds
    // its own size and the one unreadable entry.
    const Measurement expected{size("tree") + size("tree/locked") + size("tree/open"), 1, 0, 1};

    const std::string tree = path("tree");
    const int status = test::runAsNobody([&] { return measure(tree) == expected ? 0 : 1; });
    EXPECT_EQ(status, 0) << "as uid 65534 the tree should measure as " << text(expected);
}

TEST_F(Measure, TreeDeeperThanTheDescriptorLimitAgreesWithDu) {
    // Deeper than the usual limit of 1,024 descriptors, with a file at every level.
    test::makeChain(m_root / "tree", 1100, 5000);
    write("tree/n/n/beside", std::string(70000, 'b'));
    const std::string tree = path("tree");
    const std::int64_t du = test::duBytes(tree);
    ASSERT_GT(du, 0);
    // 1,101 files are one on each of the 1,100 levels and "beside".
    EXPECT_EQ(measure(tree), (Measurement{du, 1101, 0, 0})) << text(measure(tree));
    EXPECT_EQ(test::runShortOfDescriptors(4, [&] { return measure(tree) == Measurement{du, 1101, 0, 0} ? 0 : 1; }), 0)
        << "with four descriptors to spare the tree should still measure as du says";
}

TEST_F(Measure, NeverEntersAMountBelowTheStart) {
    if (!test::runningAsRoot()) GTEST_SKIP() << "mounting needs root";
    write("tree/file", std::string(10000, 'f'));
    fs::create_directories(m_root / "tree/bound");
    fs::create_directories(m_root / "tree/tmpfs");
    write("elsewhere/big", std::string(300000, 'b'));
    // Even the two folders used as mount points are left out, unlike a folder that cannot be
    // listed, whose own size counts.
    const Measurement expected{size("tree") + size("tree/file"), 1, 0, 0};
    // Taken before the mounts, as the reference for measuring the bind mount from its own root.
    const Measurement elsewhere = measure(path("elsewhere"));

    const auto answer = test::inMountNamespace([&] {
        if (auto failed = test::bindMount(path("elsewhere"), path("tree/bound")); !failed.empty()) return failed;
        if (auto failed = test::mountTmpfs(path("tree/tmpfs")); !failed.empty()) return failed;
        return text(measure(path("tree"))) + "|" + text(measure(path("tree/bound")));
    });
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, text(expected) + "|" + text(elsewhere))
        << "neither mount is entered or counted; a mount root as the start is measured";
}

} // namespace
} // namespace velmora
