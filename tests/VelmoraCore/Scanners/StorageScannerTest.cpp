/*
 * Scans real files in a throwaway tree and compares the resulting map with the blocks the file
 * system says they occupy, in some tests also with what du reports. Expected sizes and dates are
 * read back from the disk, so they hold whatever a folder itself takes up. The scan is given two
 * callbacks, one to cancel it and one to tell cloud-only entries; tests also use them to record
 * the walk, stop it at a chosen entry or change the tree under it. Checks that need another user
 * or a mount run inside a helper and report back by a status or a text.
 */
#include "Scanners/StorageScanner.h"

#include "Platform/FileInfo.h"
#include "Support/ThrowawayTree.h"
#include "VelmoraCore/Files/DeepTree.h"
#include "VelmoraCore/Safety/MountNamespace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <set>

namespace velmora {
namespace {

using test::ThrowawayTree;
namespace fs = std::filesystem;

// Large files are reserved in whole multiples of this, so that the bytes asked for and the bytes
// allocated can be the same number.
constexpr std::int64_t kPage = 4096;

class StorageScan : public ThrowawayTree {
protected:
    // Blocks taken on disk, not the file's length; the expected totals are sums of these. The
    // entry must exist, because the result is dereferenced at once.
    std::int64_t allocated(const fs::path& relative) const { return fileInfo(path(relative))->allocatedBytes; }

    // A file whose blocks are reserved without writing them.
    std::string allocate(const fs::path& relative, std::int64_t bytes) {
        const std::string file = write(relative, "");
        const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
        // posix_fallocate returns the error number itself instead of setting errno. A failed open
        // is caught here as well, since a descriptor of -1 yields an error.
        EXPECT_EQ(::posix_fallocate(fd, 0, bytes), 0);
        ::close(fd);
        return file;
    }

    // Uses lstat, so a link gives its own date and not its target's. The fraction of a second is
    // dropped, and the dates in the scanned items must match that.
    Date modified(const fs::path& relative) const {
        struct stat st {};
        EXPECT_EQ(::lstat(path(relative).c_str(), &st), 0);
        return Date{std::chrono::seconds{st.st_mtim.tv_sec}};
    }

    // Reads the date from disk when called, so it belongs after the last change to the entry;
    // adding a file to a folder changes the folder's date.
    StorageItem item(const fs::path& relative, std::int64_t bytes, bool isFolder) const {
        return StorageItem{path(relative), bytes, isFolder, modified(relative)};
    }

    // Runs a scan that is never cancelled and, unless a test passes its own check, treats no entry
    // as cloud-only.
    static StorageMap scan(const std::vector<std::string>& roots,
                           const DatalessTest& isDataless = [](const std::string&, std::uint32_t) {
                               return false;
                           }) {
        return StorageScanner::scan(roots, [] { return false; }, isDataless);
    }

    static std::vector<std::string> paths(const std::vector<StorageItem>& items) {
        std::vector<std::string> result;
        for (const StorageItem& item : items) result.push_back(item.path);
        return result;
    }
};

TEST_F(StorageScan, FolderTotalIsItsOwnBlocksPlusWhatItHolds) {
    write("f/file", std::string(4096, 'x'));
    write("f/sub/inner", std::string(10000, 'y'));
    const StorageMap map = scan({path("f")});

    const std::int64_t sub = allocated("f/sub") + allocated("f/sub/inner");
    // Confirms that the file takes exactly one block of 4096 bytes here; the literal 4096 in the
    // next checks depends on it.
    EXPECT_EQ(allocated("f/file"), 4096);
    EXPECT_EQ(map.total(path("f")), allocated("f") + 4096 + sub);
    EXPECT_EQ(map.total(path("f/sub")), sub);
    EXPECT_EQ(map.children(path("f")), (std::vector{item("f/sub", sub, true), item("f/file", 4096, false)}))
        << "a folder's children come largest first, a subfolder with its total";
    EXPECT_EQ(map.children(path("f/sub")), (std::vector{item("f/sub/inner", allocated("f/sub/inner"), false)}));
    EXPECT_TRUE(map.largest.empty());
    ASSERT_FALSE(map.children(path("f")).empty());
    EXPECT_EQ(map.children(path("f")).front().name(), "sub");
}

TEST_F(StorageScan, HardLinkedFileCountsOnceAcrossTheScan) {
    write("tree/a", std::string(40000, 'a'));
    // One file ends up with four names: two in tree, one in tree/sub and one under the second
    // root.
    fs::create_hard_link(m_root / "tree/a", m_root / "tree/a2");
    fs::create_directory(m_root / "tree/sub");
    fs::create_hard_link(m_root / "tree/a", m_root / "tree/sub/a3");
    write("other/own", "o");
    fs::create_hard_link(m_root / "tree/a", m_root / "other/a4");
    const StorageMap map = scan({path("tree"), path("other")});

    const std::int64_t link = allocated("tree/a");
    // With the blocks of both folders taken off, only file blocks remain, which must be those of a
    // single link.
    const std::int64_t lists = map.total(path("tree")).value() - allocated("tree") - allocated("tree/sub");
    EXPECT_EQ(lists, link) << "the three links in the first root count once";
    EXPECT_EQ(map.total(path("other")), allocated("other") + allocated("other/own"))
        << "a link met again in a later root is not counted";
    // Items are matched by size and not by name, which leaves open which of the names the walk
    // meets first.
    int listed = 0;
    for (const std::string& folder : map.listedFolders())
        listed += static_cast<int>(
            std::ranges::count_if(map.children(folder), [&](const StorageItem& i) { return i.bytes == link; }));
    EXPECT_EQ(listed, 1) << "only the first link met is listed";
}

// du counts each file once whatever its number of names; so must the totals,
// from the smallest number of names a hard link can have.
TEST_F(StorageScan, FileWithSeveralNamesCountsOnceAsDuCountsIt) {
    for (const int names : {2, 3}) {
        const std::string tree = fmt::format("names{}", names);
        write(tree + "/first", std::string(40000, 'n'));
        write(tree + "/plain", std::string(9000, 'p'));
        fs::create_directories(m_root / tree / "sub");
        // Starts at 1 because "first" is already one name: two names need one extra link, three
        // need two.
        for (int i = 1; i < names; ++i)
            fs::create_hard_link(m_root / tree / "first", m_root / tree / "sub" / fmt::format("again{}", i));
        const StorageMap map = scan({path(tree)});
        const std::int64_t du = test::duBytes(path(tree));
        // A du figure of zero or less would make the comparison below meaningless.
        ASSERT_GT(du, 0);
        EXPECT_EQ(map.total(path(tree)), du) << names << " names";
        int listed = 0;
        for (const std::string& folder : map.listedFolders())
            listed += static_cast<int>(
                std::ranges::count(map.children(folder), allocated(tree + "/first"), &StorageItem::bytes));
        EXPECT_EQ(listed, 1) << names << " names: one of them is listed";
    }
}

// A folder whose listing spans several reads from the kernel, with a name of
// every length a file system allows: each item is listed once under its own
// name, and the totals still equal du's.
TEST_F(StorageScan, FolderListedInSeveralReadsHasEveryNameOnceAndDuTotals) {
    // The usual limit on Linux file systems for one name, in bytes.
    constexpr std::size_t kLongestName = 255;
    std::set<std::string> written;
    for (std::size_t length = 1; length <= kLongestName; ++length) {
        // The length in digits, padded to itself: a different name for each length.
        const std::string digits = std::to_string(length);
        // Length 1 gives "1", length 12 gives ten times 'n' and "12", length 255 gives 252 times
        // 'n' and "255".
        const std::string name = std::string(length - std::min(length, digits.size()), 'n') + digits;
        ASSERT_EQ(name.size(), length);
        write("wide/" + name, std::string(length * 10, 'w'));
        written.insert(name);
    }
    const std::string longFolder(kLongestName, 'f');
    write("wide/" + longFolder + "/inner", "i");
    written.insert(longFolder);
    const StorageMap map = scan({path("wide")});

    EXPECT_EQ(map.total(path("wide")), test::duBytes(path("wide")));
    // A multiset keeps repeats, so a name listed twice, say at the seam between two reads, makes
    // the comparison fail; a set would hide it.
    std::multiset<std::string> listed;
    for (const StorageItem& item : map.children(path("wide"))) {
        listed.insert(item.name());
        // A folder has a total and its item must carry it. A file has none, so its own blocks are
        // expected instead.
        EXPECT_EQ(item.bytes, map.total(item.path).value_or(allocated("wide/" + item.name()))) << item.path;
    }
    EXPECT_EQ(listed, std::multiset<std::string>(written.begin(), written.end()));
    EXPECT_EQ(paths(map.children(path("wide/" + longFolder))), std::vector{path("wide/" + longFolder + "/inner")});
    // 255 files and the long folder make 256 items in "wide"; the one added is "inner", in the
    // long folder's list.
    EXPECT_EQ(map.itemCount(), written.size() + 1);
}

// A folder taken away while the scan runs is simply not there: whether it
// goes after the walk listed its parent but before it examined it, or after
// it examined it (then it cannot be opened and counts as unreadable), the
// totals equal du's of what is left.
TEST_F(StorageScan, FolderThatVanishesMidWalkLeavesTotalsAsDuSeesThem) {
    struct Case {
        const char* name;
        bool itself;  // the first of two folders the walk reports goes, else the other one
    };
    for (const Case& c : {Case{"after it was examined", true}, Case{"before it was examined", false}}) {
        // Each case has a tree of its own, so the folder removed in one does not affect the other.
        const std::string tree = c.itself ? "examined" : "listed";
        for (int i = 0; i < 20; ++i) write(fmt::format("{}/file{}", tree, i), std::string(5000, 'f'));
        write(tree + "/x/inner/deep", std::string(70000, 'x'));
        write(tree + "/y/inner/deep", std::string(70000, 'y'));
        std::string gone;
        // The cloud-only check serves as a hook here: the scan calls it while it walks, which
        // gives the test a moment to delete a folder. It returns false throughout, so nothing is
        // skipped as cloud-only.
        const StorageMap map = scan({path(tree)}, [&](const std::string& p, std::uint32_t) {
            const bool x = p == path(tree + "/x");
            // Acts once, at whichever of x and y is reported first. With itself set, the folder
            // just reported goes: at x that is x, at y it is y. Otherwise its sibling goes: at x
            // that is y, at y it is x.
            if (gone.empty() && (x || p == path(tree + "/y"))) {
                // The walk examines a folder's names in order: the other one is still ahead.
                gone = c.itself == x ? path(tree + "/x") : path(tree + "/y");
                fs::remove_all(gone);
            }
            return false;
        });
        // Had neither folder been reported, nothing would have been removed and the checks below
        // would prove nothing.
        ASSERT_FALSE(gone.empty()) << c.name;
        EXPECT_EQ(map.total(path(tree)), test::duBytes(path(tree))) << c.name;
        const std::vector<std::string> listed = paths(map.children(path(tree)));
        // The 20 files and the one folder that is left.
        EXPECT_EQ(listed.size(), 21u) << c.name;
        EXPECT_EQ(std::ranges::count(listed, gone), 0) << c.name;
        EXPECT_FALSE(map.hasChildren(gone)) << c.name;
        EXPECT_EQ(map.unreadable, c.itself ? 1 : 0) << c.name;
    }
}

TEST_F(StorageScan, PackageIsOneItemWithEverythingInside) {
    // This file and the next take 50,003,968 bytes each, enough to be a large item alone, so
    // either would show up in the largest items if the package were opened up.
    allocate("Applications/Big.app/Contents/MacOS/bin", 12208 * kPage);
    allocate("Applications/Big.app/Contents/Frameworks/Inner.framework/lib", 12208 * kPage);
    write("Applications/Small.Bundle/Contents/Info.plist", "<plist/>");
    const StorageMap map = scan({path("Applications")});

    // The package's size is what remains of the total once the outer folder and everything of the
    // small package are taken off. That spares adding up each folder inside Big.app.
    const std::int64_t big = map.total(path("Applications")).value() - allocated("Applications") -
                             allocated("Applications/Small.Bundle") - allocated("Applications/Small.Bundle/Contents") -
                             allocated("Applications/Small.Bundle/Contents/Info.plist");
    // The two files alone take 100,007,936 bytes; the folders inside the package may add their own
    // blocks.
    EXPECT_GE(big, 2 * 12208 * kPage);
    const std::vector<StorageItem> apps = map.children(path("Applications"));
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[0], item("Applications/Big.app", big, false)) << "a package is not a folder to open";
    EXPECT_FALSE(apps[1].isFolder) << "package extensions are matched without regard to case";
    EXPECT_EQ(map.listedFolders(), std::vector{path("Applications")}) << "nothing inside a package has a list of its own";
    for (const char* inside : {"Applications/Big.app", "Applications/Big.app/Contents"})
        EXPECT_FALSE(map.total(path(inside))) << inside << " has no total of its own";
    EXPECT_EQ(paths(map.largest), std::vector{path("Applications/Big.app")})
        << "only the outermost package is a large item, never what is inside it";
}

TEST_F(StorageScan, LargeItemsStartAtFiftyMillionAllocatedBytes) {
    allocate("f/below", 12207 * kPage);  // 97,656 blocks: 49,999,872 bytes
    allocate("f/above", 12208 * kPage);  // 50,003,968 bytes
    allocate("g/bigger", 12300 * kPage);
    // 50,000,000 is no multiple of 4096, so these are the nearest page counts on either side of
    // it. If the file system reserved more than was asked, the files would no longer bracket the
    // limit, so that is ruled out first.
    ASSERT_EQ(allocated("f/below"), 49'999'872);
    ASSERT_EQ(allocated("f/above"), 50'003'968);
    const StorageMap map = scan({path("f"), path("g")});
    EXPECT_EQ(paths(map.largest), (std::vector{path("g/bigger"), path("f/above")})) << "largest first";
}

TEST_F(StorageScan, CloudOnlyEntriesAreNeitherEnteredNorCounted) {
    write("f/cloud/inside", std::string(9000, 'c'));
    write("f/cloudFile", std::string(9000, 'c'));
    write("f/local", "l");
    // Records each path the scan asks about, to show afterwards what it never reached.
    std::set<std::string> asked;
    const StorageMap map = scan({path("f")}, [&](const std::string& p, std::uint32_t) {
        asked.insert(p);
        return p == path("f/cloud") || p == path("f/cloudFile");
    });
    // The folder and the file count one each; the file inside the folder adds nothing, as it is
    // not visited.
    EXPECT_EQ(map.skippedCloud, 2);
    EXPECT_EQ(map.total(path("f")), allocated("f") + allocated("f/local"));
    EXPECT_EQ(paths(map.children(path("f"))), std::vector{path("f/local")});
    EXPECT_FALSE(asked.contains(path("f/cloud/inside"))) << "nothing below a cloud-only folder is visited";
}

TEST_F(StorageScan, UnreadableFolderIsCountedAndLost) {
    write("f/locked/inside", std::string(50000, 'h'));
    write("f/open", "o");
    // Other users may pass through the root of the tree and may list "f", but have no rights at
    // all on "locked".
    fs::permissions(m_root, fs::perms::owner_all | fs::perms::others_exec);
    fs::permissions(m_root / "f", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(m_root / "f/locked", fs::perms::none);
    // The locked folder is in neither the list nor the total, not even with its own blocks; the
    // unreadable count is its only trace.
    StorageMap expected;
    expected.setChildren(path("f"), {item("f/open", allocated("f/open"), false)});
    expected.setTotal(path("f"), allocated("f") + allocated("f/open"));
    expected.unreadable = 1;
    const std::string root = path("f");
    // The comparison happens inside the callable, as the other user, and only its outcome comes
    // back: 0 means the maps are equal.
    EXPECT_EQ(test::runAsNobody([&] { return scan({root}) == expected ? 0 : 1; }), 0);
}

TEST_F(StorageScan, LinkIsListedWithItsOwnSize) {
    // The target is over the limit for large items, so following the link would put it into the
    // largest items and swell the folder's size.
    allocate("big", 12300 * kPage);
    fs::create_directory(m_root / "f");
    fs::create_symlink(m_root / "big", m_root / "f/link");
    const StorageMap map = scan({path("f")});
    EXPECT_EQ(map.children(path("f")), std::vector{item("f/link", allocated("f/link"), false)});
    EXPECT_TRUE(map.largest.empty());
}

TEST_F(StorageScan, RootsThatAreNoFolderArePassedOverUncounted) {
    write("file");
    fs::create_directory(m_root / "d");
    fs::create_directory_symlink(m_root / "d", m_root / "link");
    // Equality with an empty map also means that the unreadable count stays at zero for such
    // roots.
    EXPECT_EQ(scan({path("missing"), path("file"), path("link")}), StorageMap{});
}

TEST_F(StorageScan, FolderWalkedFromTwoRootsIsListedOnceWithItsLastWalk) {
    write("r/sub/file", std::string(5000, 's'));
    write("r/own", "o");
    // All three roots cover r/sub, whose path comes out the same each time. Its total must be that
    // of one walk, not a sum.
    const StorageMap map = scan({path("r"), path("r/sub"), path("r/")});

    const std::int64_t sub = allocated("r/sub") + allocated("r/sub/file");
    std::vector<std::string> listed = map.listedFolders();
    std::ranges::sort(listed);
    EXPECT_EQ(listed, (std::vector{path("r"), path("r") + "/", path("r/sub")}))
        << "a root's text is its own key, a trailing slash included";
    EXPECT_EQ(map.total(path("r/sub")), sub);
    EXPECT_EQ(map.children(path("r/sub")), std::vector{item("r/sub/file", allocated("r/sub/file"), false)});
    EXPECT_EQ(paths(map.children(path("r") + "/")), (std::vector{path("r/sub"), path("r/own")}))
        << "the names below a root given with a slash follow it without a second one";
}

TEST_F(StorageScan, CancelledScanKeepsTheFoldersFinishedSoFar) {
    write("r/sub/file");
    // The cancel check is called once per entry, so the count chooses where the scan stops. The
    // fourth call lets r/sub finish; the fifth cancels before r gets its list or total.
    int calls = 0;
    // Entries: r, r/sub, r/sub/file, r/sub on the way up, r on the way up.
    const StorageMap map = StorageScanner::scan({path("r")}, [&] { return ++calls == 5; },
                                                [](const std::string&, std::uint32_t) { return false; });
    EXPECT_TRUE(map.total(path("r/sub")));
    EXPECT_FALSE(map.total(path("r")));
    EXPECT_EQ(map.listedFolders(), std::vector{path("r/sub")});
}

TEST_F(StorageScan, MountPointBelowARootHasOnlyItsOwnBlocks) {
    if (!test::runningAsRoot()) GTEST_SKIP() << "mounting needs root";
    write("tree/file", "f");
    fs::create_directories(m_root / "tree/mnt");
    // The callable answers with a text: empty if everything holds, otherwise the name of the check
    // that failed or the reason the mount did.
    const auto answer = test::inMountNamespace([&]() -> std::string {
        if (auto failed = test::mountTmpfs(path("tree/mnt")); !failed.empty()) return failed;
        write("tree/mnt/inside", std::string(100000, 'i'));
        const StorageMap map = scan({path("tree")});
        // Read after mounting, so these are the blocks of the mounted file system's top folder,
        // which now covers the one created above.
        const std::int64_t mountBlocks = allocated("tree/mnt");
        if (map.total(path("tree")) != allocated("tree") + allocated("tree/file") + mountBlocks) return "total";
        // The 100,000 bytes written inside the mount must not appear in any list: the scan stays
        // on the file system of its root.
        if (!map.children(path("tree/mnt")).empty()) return "entered";
        const std::vector<StorageItem> items = map.children(path("tree"));
        const auto mount = std::ranges::find(items, path("tree/mnt"), &StorageItem::path);
        return mount != items.end() && mount->bytes == mountBlocks ? "" : "not listed";
    });
    // First makes sure that the callable gave an answer at all; the text it gave is checked after
    // that.
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, "");
}

} // namespace
} // namespace velmora
