/*
 * Checks the order and content of the events a tree walk reports, and what it does when the tree
 * changes under it. Most tests turn entries into short text lines and compare those with the
 * expected list; the deep tests count entries instead, on trees with more levels than the walk
 * keeps open. Several tests step the walk by hand, so that they can rename or remove folders
 * between two events. The rest cover unreadable folders, links and mount points.
 */
#include "Files/TreeWalk.h"

#include "Support/ThrowawayTree.h"
#include "VelmoraCore/Files/DeepTree.h"
#include "VelmoraCore/Safety/MountNamespace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>

namespace velmora {
namespace {

using test::ThrowawayTree;
namespace fs = std::filesystem;

const char* eventName(WalkEvent event) {
    switch (event) {
    case WalkEvent::folder: return "folder";
    case WalkEvent::folderDone: return "done";
    case WalkEvent::unreadableFolder: return "unreadable";
    case WalkEvent::nonFolder: return "file";
    case WalkEvent::failed: return "failed";
    }
    return "?";
}

// Entries as "event relative-path", the root as ".".
class TreeWalkTest : public ThrowawayTree {
protected:
    // The relative path is worked out from the text alone, without touching the disk, so an entry
    // that has since been moved or removed still gives its line.
    std::string line(const WalkEntry& entry) const {
        const std::string relative = entry.path == m_root.string() ? "." : fs::path(entry.path).lexically_relative(m_root).string();
        return fmt::format("{} {}", eventName(entry.event), relative);
    }
    // Gives the whole walk as lines, or the single line "not started" when the start is refused. A
    // folder whose name is in `skipped` still gets its own line, because the line is taken before
    // the skip.
    std::vector<std::string> walk(const std::string& root, const std::set<std::string>& skipped = {}) const {
        auto walk = TreeWalk::start(root);
        if (!walk) return {"not started"};
        std::vector<std::string> lines;
        while (const WalkEntry* entry = walk->next()) {
            lines.push_back(line(*entry));
            // The skip belongs between the folder's own event and the next call of next(), before
            // anything inside it has been reported.
            if (entry->event == WalkEvent::folder && skipped.contains(entry->name)) walk->skip();
        }
        return lines;
    }
};

using Lines = std::vector<std::string>;

TEST_F(TreeWalkTest, ReportsFoldersAroundTheirContentsAndLinksAsThemselves) {
    write("d/sub/f", "content");
    // The target does not exist yet; the next line creates it, so a walk that followed the link
    // would report `unseen`.
    fs::create_directory_symlink(m_root / "elsewhere", m_root / "d/sub/link");
    write("elsewhere/unseen");

    Lines lines = walk(path("d"));
    ASSERT_EQ(lines.size(), 6u);
    // The first two and last two lines are fixed, because `sub` is the one child of `d`. That
    // leaves the two lines in the middle, the file and the link, to be sorted.
    std::sort(lines.begin() + 2, lines.end() - 2);  // sibling order is the kernel's
    EXPECT_EQ(lines, (Lines{"folder d", "folder d/sub", "file d/sub/f", "file d/sub/link", "done d/sub", "done d"}));
}

TEST_F(TreeWalkTest, SkippedFolderComesBackUpWithoutItsContents) {
    write("d/sub/f");
    // A skipped folder still gets its "done" line, so folder events stay paired for a caller that
    // keeps count of the depth.
    EXPECT_EQ(walk(path("d"), {"sub"}), (Lines{"folder d", "folder d/sub", "done d/sub", "done d"}));
    EXPECT_EQ(walk(path("d"), {"d"}), (Lines{"folder d", "done d"})) << "the root can be skipped too";
}

TEST_F(TreeWalkTest, StartsOnlyAtAFolderThatIsNoLink) {
    write("file");
    fs::create_directory(m_root / "d");
    fs::create_directory_symlink(m_root / "d", m_root / "link");
    EXPECT_EQ(walk(path("missing")), Lines{"not started"});
    EXPECT_EQ(walk(path("file")), Lines{"not started"});
    EXPECT_EQ(walk(path("link")), Lines{"not started"});
    EXPECT_EQ(walk(path("d")), (Lines{"folder d", "done d"}));
}

TEST_F(TreeWalkTest, EntriesCarryPathNameLevelAndStatus) {
    write("d/sub/file", std::string(5000, 'x'));
    // The first time is the access date and the second the modification date; they differ so that
    // a mix-up of the two would show.
    const timespec times[2] = {{1'600'000'000, 0}, {1'700'000'000, 987'654'321}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path("d/sub/file").c_str(), times, AT_SYMLINK_NOFOLLOW), 0);

    auto walk = TreeWalk::start(path("d") + "/");
    ASSERT_TRUE(walk);
    // Holds a copy of the entry, because the walk moves on to the way up before the checks below
    // look at it.
    std::optional<WalkEntry> file;
    while (const WalkEntry* entry = walk->next())
        if (entry->event == WalkEvent::nonFolder) file = *entry;
    ASSERT_TRUE(file);
    EXPECT_EQ(file->path, path("d/sub/file")) << "a trailing slash on the root gains no second slash";
    EXPECT_EQ(file->name, "file");
    // Levels count from the start of the walk: `d/sub` is 1 and the file in it 2.
    EXPECT_EQ(file->level, 2);
    EXPECT_TRUE(file->status.isRegular);
    EXPECT_EQ(file->status.size, 5000);
    EXPECT_EQ(file->status.modifiedSeconds, 1'700'000'000);
    EXPECT_EQ(file->flags, 0u) << "Linux has no cloud-only files";
}

TEST_F(TreeWalkTest, UnreadableFolderReplacesItsWayUp) {
    write("d/locked/inside");
    // The folders above `locked` are opened to others, so that nobody can reach it and fails at
    // that folder alone.
    fs::permissions(m_root, fs::perms::owner_all | fs::perms::others_exec);
    fs::permissions(m_root / "d", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(m_root / "d/locked", fs::perms::none);
    // The locked folder is announced like any other; "unreadable" then stands where its "done"
    // would be, and the walk goes on to finish `d`.
    const Lines expected{"folder d", "folder d/locked", "unreadable d/locked", "done d"};
    const std::string root = path("d");
    // The lines are compared inside the body, since a status number is all it hands back.
    EXPECT_EQ(test::runAsNobody([&] { return walk(root) == expected ? 0 : 1; }), 0);
}

TEST_F(TreeWalkTest, NameRemovedAfterTheListingIsLeftOut) {
    write("d/one");
    write("d/two");
    auto walk = TreeWalk::start(path("d"));
    ASSERT_TRUE(walk);
    ASSERT_EQ(walk->next()->event, WalkEvent::folder);
    const WalkEntry* first = walk->next();
    ASSERT_EQ(first->event, WalkEvent::nonFolder);
    // Sibling order is not known beforehand, so the test removes whichever of the two names has
    // not been reported. The walk must then go straight to "done d", with no line for the missing
    // file.
    fs::remove(m_root / "d" / (first->name == "one" ? "two" : "one"));
    EXPECT_EQ(line(*walk->next()), "done d");
}

TEST_F(TreeWalkTest, FolderSwappedAfterItWasExaminedIsNotEntered) {
    write("d/sub/real");
    write("other/planted");
    auto walk = TreeWalk::start(path("d"));
    ASSERT_TRUE(walk);
    ASSERT_EQ(line(*walk->next()), "folder d");
    ASSERT_EQ(line(*walk->next()), "folder d/sub");
    // The walk has examined `sub` but not yet opened it. The name now leads to another folder, so
    // neither `real` nor `planted` may appear, and "unreadable" closes the folder announced
    // before.
    fs::rename(m_root / "d/sub", m_root / "moved");
    fs::rename(m_root / "other", m_root / "d/sub");
    EXPECT_EQ(line(*walk->next()), "unreadable d/sub");
    EXPECT_EQ(line(*walk->next()), "done d");
    EXPECT_EQ(walk->next(), nullptr);
}

TEST_F(TreeWalkTest, FolderMovedWhereTheWalkHasNotBeenIsNotEnteredTwice) {
    write("d/a/file-a");
    write("d/b/file-b");
    auto walk = TreeWalk::start(path("d"));
    ASSERT_TRUE(walk);
    Lines lines;
    while (const WalkEntry* entry = walk->next()) {
        lines.push_back(line(*entry));
        // Level 1 is the way up from `a` or `b`; the root's own "done" comes at another level and
        // must not set off the move.
        if (entry->event == WalkEvent::folderDone && entry->level == 1) {
            // Whichever came first now takes the place of the other.
            const std::string other = entry->name == "a" ? "b" : "a";
            fs::remove_all(m_root / "d" / other);
            fs::rename(entry->path, m_root / "d" / other);
        }
    }
    // The five lines are the folder, file and "done" of the branch that came first, between
    // "folder d" and "done d". Entering the moved folder again under the other name would add
    // more.
    EXPECT_EQ(lines.size(), 5u) << fmt::format("{}", fmt::join(lines, "\n"));
}

// Below `fork`, two branches "a" and "b" as deep again, each with a file at its bottom.
class DeepTreeWalk : public TreeWalkTest {
protected:
    // Twice the walk's descriptors on each stretch, so the upper levels have been closed by the
    // time the fork is reached, and the fork itself by the time a branch's bottom is.
    static constexpr int kForkLevel = 2 * kWalkDescriptors;
    static constexpr int kBranchLevels = 2 * kWalkDescriptors;

    void SetUp() override {
        TreeWalkTest::SetUp();
        // makeChain returns the deepest folder it made. With `d` as level 0 the fork lies at
        // kForkLevel, `a` and `b` one below it, and a branch's deepest folder at kForkLevel + 1 +
        // kBranchLevels.
        m_fork = test::makeChain(m_root / "d", kForkLevel);
        // Told apart by their sizes: a path read later could lead into a tree put there since.
        std::ofstream(test::makeChain(m_fork / "a", kBranchLevels) / "bottom") << "a";
        std::ofstream(test::makeChain(m_fork / "b", kBranchLevels) / "bottom") << "bb";
    }

    struct Summary {
        int folders = 0;
        int files = 0;
        std::vector<std::string> unreadable;  // relative paths
        std::set<std::int64_t> bottoms;       // the sizes of the bottom files reported
        friend bool operator==(const Summary&, const Summary&) = default;
    };
    // Walks the tree; `onDeepest` runs once, when the walk first reaches a branch's deepest folder.
    Summary walkAll(const std::function<void()>& onDeepest = {}) const {
        Summary summary;
        auto walk = TreeWalk::start(path("d"));
        if (!walk) return summary;
        bool deepestSeen = false;
        while (const WalkEntry* entry = walk->next()) {
            switch (entry->event) {
            case WalkEvent::folder:
                ++summary.folders;
                // The flag is set only after this test, so the callback runs at the first branch's
                // deepest folder and not again at the second's.
                if (!deepestSeen && entry->level == kForkLevel + 1 + kBranchLevels && onDeepest) onDeepest();
                deepestSeen = deepestSeen || entry->level == kForkLevel + 1 + kBranchLevels;
                break;
            case WalkEvent::nonFolder:
                ++summary.files;
                if (entry->name == "bottom") summary.bottoms.insert(entry->status.size);
                break;
            // Both kinds of failure land in one list; the event word at the start of the line
            // keeps them apart.
            case WalkEvent::unreadableFolder:
            case WalkEvent::failed: summary.unreadable.push_back(line(*entry)); break;
            case WalkEvent::folderDone: break;
            }
        }
        return summary;
    }

    fs::path m_fork;
};

TEST_F(DeepTreeWalk, WalksEveryLevelWithAFewDescriptors) {
    // Folders are the root, the chain to the fork, and two branches of one named folder plus its
    // chain. Files are one for every chain level plus the two `bottom` files, whose sizes are 1
    // and 2.
    const Summary everything{1 + kForkLevel + 2 * (1 + kBranchLevels), kForkLevel + 2 * kBranchLevels + 2, {}, {1, 2}};
    EXPECT_EQ(walkAll(), everything);
    // Coming back up to the fork needs the folders closed on the way down again.
    EXPECT_EQ(test::runShortOfDescriptors(4, [&] { return walkAll() == everything ? 0 : 1; }), 0)
        << "with four descriptors to spare the walk should still see everything";
}

TEST_F(DeepTreeWalk, FolderReplacedAboveTheOpenLevelsIsNeverFollowed) {
    // A level whose descriptor was given up on the way down.
    fs::path replaced = m_root / "d";
    // Ends at level kWalkDescriptors, halfway between the root and the fork.
    for (int level = 0; level < kWalkDescriptors; ++level) replaced /= "n";
    const Summary summary = walkAll([&] {
        fs::rename(replaced, m_root / "moved");
        // Rebuilds the same path to the fork with new folders. The parent is at level
        // kWalkDescriptors - 1, so adding kForkLevel - kWalkDescriptors + 1 levels ends exactly at
        // kForkLevel.
        const fs::path fork = test::makeChain(replaced.parent_path(), kForkLevel - kWalkDescriptors + 1);
        for (const char* branch : {"a", "b"}) std::ofstream(test::makeChain(fork / branch, kBranchLevels) / "bottom") << "planted";
    });
    ASSERT_EQ(summary.unreadable.size(), 1U);
    // The fork is the one folder reported as unreadable, and the branch not yet walked is lost
    // with it.
    EXPECT_EQ(summary.unreadable.front(), "unreadable " + m_fork.lexically_relative(m_root).string())
        << "the fork, reached again through a replaced level, is not read";
    EXPECT_EQ(summary.bottoms.size(), 1U) << "only the branch walked before the change";
    // "planted" is seven bytes long, while the real bottoms have one and two.
    EXPECT_FALSE(summary.bottoms.contains(7)) << "nothing planted is reported";
}

TEST_F(TreeWalkTest, MountsBelowTheStartAreReportedButNeverEntered) {
    if (!test::runningAsRoot()) GTEST_SKIP() << "mounting needs root";
    write("tree/plain/kept");
    write("elsewhere/inside");
    fs::create_directories(m_root / "tree/bound");
    fs::create_directories(m_root / "tree/tmpfs");
    write("tree/boundFile");
    write("outside-file");
    // A failed mount returns its message as the answer, so it turns up in the comparison below; an
    // error of the namespace itself is caught by the assertion.
    const auto answer = test::inMountNamespace([&]() -> std::string {
        // A bind mount from the same file system keeps its device number, so comparing device
        // numbers alone would not reveal it; the tmpfs covers the case where the number changes.
        if (auto failed = test::bindMount(path("elsewhere"), path("tree/bound")); !failed.empty()) return failed;
        if (auto failed = test::mountTmpfs(path("tree/tmpfs")); !failed.empty()) return failed;
        // Written after the mount, so the file lies on the tmpfs and would be listed if the walk
        // went in.
        write("tree/tmpfs/onTmpfs");
        if (auto failed = test::bindMount(path("outside-file"), path("tree/boundFile")); !failed.empty()) return failed;
        Lines lines = walk(path("tree"));
        std::ranges::sort(lines);
        // The same mount serves as the start here, which is allowed. One file inside means the
        // order is fixed and needs no sorting.
        Lines fromBound = walk(path("tree/bound"));
        return fmt::format("{}\n--\n{}", fmt::join(lines, "\n"), fmt::join(fromBound, "\n"));
    });
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, "done tree\ndone tree/bound\ndone tree/plain\ndone tree/tmpfs\n"
                       "file tree/plain/kept\n"
                       "folder tree\nfolder tree/bound\nfolder tree/plain\nfolder tree/tmpfs\n"
                       "--\nfolder tree/bound\nfile tree/bound/inside\ndone tree/bound")
        << "mount points are listed without their contents; a bind-mounted file is left out; "
           "a mount root as the start is walked";
}

} // namespace
} // namespace velmora
