/*
 * Exercises folder handling through open descriptors, on real entries in a throwaway tree: opening
 * a chain of folders without following links, listing a folder, deleting a tree, and deleting an
 * entry that was proven first. The deletion tests open a descriptor on the tree's root and pass it
 * on with a name inside it and the device the deletion must stay on. A deletion answers with 0 or
 * an errno value, so the tests compare numbers directly. Proven deletions take two steps,
 * proveEntry() and then removeProven() with the entry it gave, and what happens to the name
 * between the two is part of what is tested.
 */
#include "Files/DirectoryTree.h"

#include "Platform/FileInfo.h"
#include "Support/PathText.h"
#include "Support/ThrowawayTree.h"
#include "VelmoraCore/Safety/MountNamespace.h"

#include <fcntl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

namespace velmora {
namespace {

using test::ThrowawayTree;
namespace fs = std::filesystem;

class DirectoryTree : public ThrowawayTree {
protected:
    UniqueFd openRoot() const { return UniqueFd{::open(m_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)}; }
    // The result is used without a check, so m_root must exist. This number is what removeTree()
    // and removeProven() take as the device to stay on.
    std::int32_t rootDevice() const { return fileInfo(m_root.string())->identity.device; }
};

TEST_F(DirectoryTree, ChainOpensOnlyPlainFoldersWithoutLinks) {
    fs::create_directories(m_root / "real/inner");
    write("real/file");
    fs::create_directory_symlink(m_root / "real", m_root / "link");
    auto parts = [&](const char* relative) { return pathComponents(path(relative)); };

    const UniqueFd inner = openDirectoryChain(parts("real/inner"));
    ASSERT_TRUE(inner);
    // Looking up "." through the descriptor gives the identity of the folder it holds, so this
    // shows that the chain ended at the right folder and not just at one that opens.
    EXPECT_EQ(fileInfo(inner.get(), ".")->identity, fileInfo(path("real/inner"))->identity);
    EXPECT_TRUE(openDirectoryChain({}));

    // An ordinary open would resolve this path to real/inner, which the test has just opened, so
    // the refusal can only come from the link.
    EXPECT_FALSE(openDirectoryChain(parts("link/inner"))) << "a link to a folder on the way";
    EXPECT_FALSE(openDirectoryChain(parts("link"))) << "a link as the last component";
    EXPECT_FALSE(openDirectoryChain(parts("real/file"))) << "a file";
    EXPECT_FALSE(openDirectoryChain(parts("real/missing")));

    // The odd name is appended by hand so that it reaches openDirectoryChain() as it stands,
    // without passing through pathComponents().
    auto withName = [&](std::string name) {
        auto components = parts("real");
        components.push_back(std::move(name));
        return components;
    };
    EXPECT_FALSE(openDirectoryChain(withName(".."))) << "would climb out of the chain";
    EXPECT_FALSE(openDirectoryChain(withName("."))) << "names the folder twice";
    EXPECT_FALSE(openDirectoryChain(withName("")));
    // The kernel would take this as two steps and end in the existing folder "real", so the slash
    // inside a component has to be refused before the open.
    EXPECT_FALSE(openDirectoryChain(withName("../real"))) << "two steps in one component";
}

TEST_F(DirectoryTree, ListsEveryNameAndLeavesTheDescriptorUsable) {
    write("dir/.hidden");
    write("dir/plain");
    fs::create_directory(m_root / "dir/sub");
    const UniqueFd dir = openDirectoryChain(pathComponents(path("dir")));
    ASSERT_TRUE(dir);
    // Reading a folder moves the position kept with its descriptor. A listing that left it at the
    // end would make the second round come back empty.
    for (int round = 0; round < 2; ++round) {
        auto names = directoryEntries(dir.get());
        ASSERT_TRUE(names);
        // Folders are read in no fixed order, so the names are sorted before the comparison, which
        // also shows that "." and ".." are left out.
        std::ranges::sort(*names);
        EXPECT_EQ(*names, (std::vector<std::string>{".hidden", "plain", "sub"}));
    }
    EXPECT_TRUE(openChildDirectory(dir.get(), "sub"));
    EXPECT_FALSE(openChildDirectory(dir.get(), "plain"));
}

TEST_F(DirectoryTree, RemovesAWholeTree) {
    write("victim/a/b/c/file", "data");
    // A leading dash, spaces, bytes outside ASCII and a percent sign: the name would be misread if
    // it ever went through a command line or a format string.
    write("victim/-dash \xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD %s", "data");
    // A deletion that followed this link would carry on into the root of the whole file system.
    fs::create_directory_symlink("/", m_root / "victim/a/toRoot");
    write("beside", "stays");
    const UniqueFd dir = openRoot();
    EXPECT_EQ(removeTree(dir.get(), "victim", rootDevice()), 0);
    // symlink_status() looks at the entry itself, so a link left behind counts as existing even if
    // its target is gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_root / "victim")));
    EXPECT_EQ(test::readWholeFile(m_root / "beside"), "stays");
}

TEST_F(DirectoryTree, RemovesALinkButNotWhatItPointsTo) {
    write("target/keep", "kept");
    fs::create_directory_symlink(m_root / "target", m_root / "link");
    const UniqueFd dir = openRoot();
    EXPECT_EQ(removeTree(dir.get(), "link", rootDevice()), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_root / "link")));
    EXPECT_EQ(test::readWholeFile(m_root / "target/keep"), "kept");
}

TEST_F(DirectoryTree, ReportsTheFailureAndKeepsTheRest) {
    write("folder/file");
    const UniqueFd dir = openRoot();
    EXPECT_EQ(removeTree(dir.get(), "missing", rootDevice()), ENOENT);
    // One added to the real number makes "folder" look as if it sat on another file system.
    // Nothing may be deleted before that is noticed, which the last check of this test confirms.
    EXPECT_EQ(removeTree(dir.get(), "folder", rootDevice() + 1), EXDEV) << "another device number";
    EXPECT_EQ(removeTree(dir.get(), "..", rootDevice()), EINVAL);
    EXPECT_EQ(removeTree(dir.get(), "folder/file", rootDevice()), EINVAL);
    EXPECT_TRUE(fs::exists(m_root / "folder/file"));
}

// removeProven() deletes the entry held since its proof, whatever its name shows by then.
TEST_F(DirectoryTree, RemovesOnlyTheProvenEntry) {
    const UniqueFd dir = openRoot();
    const auto any = [](const FileInfo&) { return true; };

    write("item/inner/file", "data");
    // The link is made before its target: it dangles until the next line creates "outside".
    fs::create_directory_symlink(m_root / "outside", m_root / "item/inner/toOutside");
    write("outside/keep", "keep");
    const auto folder = proveEntry(dir.get(), "item", any);
    ASSERT_TRUE(folder);
    EXPECT_EQ(removeProven(dir.get(), "item", *folder, rootDevice(), ".remains"), 0) << "a whole folder";
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_root / "item")));
    EXPECT_EQ(test::readWholeFile(m_root / "outside/keep"), "keep") << "a link inside goes as a link";

    write("linked", "data");
    fs::create_hard_link(m_root / "linked", m_root / "second name");
    const auto file = proveEntry(dir.get(), "linked", any);
    ASSERT_TRUE(file);
    EXPECT_EQ(removeProven(dir.get(), "linked", *file, rootDevice(), ".remains"), 0) << "a file loses the one name";
    EXPECT_EQ(test::readWholeFile(m_root / "second name"), "data");
    // The name used during the deletion is free again, so the next step can create an entry of its
    // own there.
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_root / ".remains")));

    // A deletion stopped after its first step goes on from the remains' name.
    write(".remains", "left");
    // Here the entry's name and the remains' name are the same, so the move to the remains' name
    // has nothing left to do.
    const auto left = proveEntry(dir.get(), ".remains", any);
    ASSERT_TRUE(left);
    EXPECT_EQ(removeProven(dir.get(), ".remains", *left, rootDevice(), ".remains"), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_root / ".remains")));

    write("refused", "data");
    // A callback that says no ends in ESTALE, the same value as a held entry that differs from
    // what the name showed. Only whether the callback ran tells the two apart.
    EXPECT_FALSE(proveEntry(dir.get(), "refused", [](const FileInfo&) { return false; }));
    EXPECT_EQ(errno, ESTALE) << "not the item";
    EXPECT_FALSE(proveEntry(dir.get(), "..", any));

    write("swapped", "item");
    const auto swapped = proveEntry(dir.get(), "swapped", any);
    ASSERT_TRUE(swapped);
    // The proof still holds the file, now called "aside", while its old name goes to a link.
    fs::rename(m_root / "swapped", m_root / "aside");
    fs::create_directory_symlink(m_root / "outside", m_root / "swapped");
    EXPECT_EQ(removeProven(dir.get(), "swapped", *swapped, rootDevice(), ".remains"), ESTALE)
        << "the name shows another entry";
    EXPECT_TRUE(fs::is_symlink(m_root / "swapped")) << "what arrived under the remains' name went back";
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_root / ".remains")));
    // The proven file survives under its new name: the deletion starts from the name it is given
    // and does not search for the entry elsewhere.
    EXPECT_EQ(test::readWholeFile(m_root / "aside"), "item");
}

// The starting entry may be a mount root; anything below at a mount root
// is another file system, even when a bind mount keeps the device number.
TEST_F(DirectoryTree, StopsAtAMountBelowTheStart) {
    if (!test::runningAsRoot()) GTEST_SKIP() << "mounting needs root";
    write("victim/before", "x");
    fs::create_directories(m_root / "victim/mnt");
    write("elsewhere/precious", "keep");
    fs::create_directories(m_root / "tmpfsTarget");

    const auto answer = test::inMountNamespace([&]() -> std::string {
        // A failed mount returns its text as the answer, so the comparison at the end shows the
        // reason in place of the numbers.
        if (auto failed = test::bindMount(path("elsewhere"), path("victim/mnt")); !failed.empty()) return failed;
        if (auto failed = test::mountTmpfs(path("tmpfsTarget")); !failed.empty()) return failed;
        const UniqueFd dir = openRoot();
        std::string out = std::to_string(removeTree(dir.get(), "victim", rootDevice()));
        // The root of a mount is itself a fine starting point.
        const auto tmpfs = fileInfo(path("tmpfsTarget"));
        // Opened after the mount, so the descriptor holds the root of the tmpfs. One opened
        // earlier would hold the folder underneath it.
        const UniqueFd inTmpfs = openDirectoryChain(pathComponents(path("tmpfsTarget")));
        out += " " + std::to_string(::mkdirat(inTmpfs.get(), "made", 0700));
        out += " " + std::to_string(removeTree(inTmpfs.get(), "made", tmpfs->identity.device));
        return out;
    });
    ASSERT_TRUE(answer) << answer.error();
    // The three numbers are the refused deletion of "victim", the mkdirat() inside the tmpfs and
    // the deletion of what it made.
    EXPECT_EQ(*answer, std::to_string(EXDEV) + " 0 0");
    EXPECT_TRUE(fs::exists(m_root / "victim/mnt")) << "the folder holding the mount stays";
    EXPECT_EQ(test::readWholeFile(m_root / "elsewhere/precious"), "keep");
}

} // namespace
} // namespace velmora
