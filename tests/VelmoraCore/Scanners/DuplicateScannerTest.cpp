/*
 * Runs the duplicate search on real files in a throwaway tree and checks what it groups, in what
 * order, and what it counts as scanned, skipped or unreadable. Most tests write files with a
 * chosen content and time, scan, and compare the report with entries read back from the disk. The
 * tests for changes and cancelling step in through the callbacks passed to the scan, which run
 * while it is at work. A last table checks the package rule on bare paths.
 */
#include "Scanners/DuplicateScanner.h"

#include "Files/FileHash.h"
#include "Platform/FileInfo.h"
#include "Support/ThrowawayTree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

namespace velmora {
namespace {

using test::ThrowawayTree;
namespace fs = std::filesystem;

// The default size is above 64 KiB (65,536 bytes), so files can agree in that first part and still
// differ later.
std::string content(char fill, std::size_t size = 100'000) { return std::string(size, fill); }

const DatalessTest kNothingInTheCloud = [](const std::string&, std::uint32_t) { return false; };

class DuplicateScan : public ThrowawayTree {
protected:
    std::string home() const { return path("home"); }

    // Writes a file and then sets its times, since writing would move them to the present. Files
    // given no time share the default one, so their order in a group falls to the path.
    std::string file(const fs::path& relative, const std::string& text, std::int64_t modified = 1'700'000'000) {
        const std::string written = write(relative, text);
        const timespec times[2] = {{modified, 0}, {modified, 0}};
        EXPECT_EQ(::utimensat(AT_FDCWD, written.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
        return written;
    }

    // Builds the entry a scan should report, from the file as it is on disk now. The file must
    // exist, and links made or removed before the call change the expected count of names. Blocks
    // are counted in units of 512 bytes, and the date is cut to whole seconds, which matches the
    // times file() sets.
    DuplicateFile listed(const fs::path& relative) const {
        const auto info = fileInfo(path(relative));
        struct stat st {};
        EXPECT_EQ(::lstat(path(relative).c_str(), &st), 0);
        return DuplicateFile{path(relative), info->identity, Date{std::chrono::seconds{st.st_mtim.tv_sec}},
                             static_cast<std::int64_t>(st.st_blocks) * 512, static_cast<long>(st.st_nlink)};
    }

    // The defaults let in files from one byte up and treat nothing as stored in the cloud. The
    // scan is not cancelled and its progress is ignored.
    DuplicateReport scan(const std::vector<std::string>& roots, std::int64_t minBytes = 1,
                         const DatalessTest& isDataless = kNothingInTheCloud) const {
        return DuplicateScanner::scan(roots, home(), minBytes, [] { return false; }, isDataless, [](int, int) {});
    }

    // Puts all counters into one text, so a single comparison checks the five numbers and a
    // failure shows them together.
    static std::string counters(const DuplicateReport& r) {
        return fmt::format("groups {} scanned {} cloud {} packages {} unreadable {}", r.groups.size(), r.scanned,
                           r.skippedCloud, r.skippedPackages, r.unreadable);
    }
};

TEST_F(DuplicateScan, ProvesEqualContentStepByStep) {
    // The seven large files have the same length, so length alone cannot separate them. The b
    // files differ in byte 0, also from each other. The c files differ from a only in byte 99,999,
    // far beyond the first 65,536.
    const std::string a = content('a');
    std::string b1 = a, b2 = a, c = a;
    b1[0] = 'x';  // same length, told apart by the first 64 KiB
    b2[0] = 'y';
    c.back() = 'z';  // told apart only by the whole content
    file("d/a1", a, 2000);
    file("d/a2", a, 1000);
    file("d/sub/a3", a, 2000);
    file("d/b1", b1);
    file("d/b2", b2);
    file("d/c1", c, 10);
    file("d/c2", c, 20);
    // Made of the same letter, but no other file has 5,000 bytes, so it has no partner.
    file("d/unique", content('a', 5000));

    const DuplicateReport report = scan({path("d")});
    ASSERT_EQ(report.groups.size(), 2u) << counters(report);
    const DuplicateGroup& first = report.groups[0];
    EXPECT_EQ(first.hash, fileHash(path("d/a1"), std::nullopt)->digest);
    EXPECT_EQ(first.bytes, 100'000);
    // a2 has time 1000 and leads. a1 and a3 share 2000, so the path decides, and d/a1 sorts before
    // d/sub/a3.
    EXPECT_EQ(first.files, (std::vector{listed("d/a2"), listed("d/a1"), listed("d/sub/a3")}))
        << "oldest first, then by path";
    EXPECT_EQ(report.groups[1].files, (std::vector{listed("d/c1"), listed("d/c2")}));
    EXPECT_EQ(counters(report), "groups 2 scanned 8 cloud 0 packages 0 unreadable 0");
}

TEST_F(DuplicateScan, EmptyFilesAreNeverAGroup) {
    file("d/one", "");
    file("d/two", "");
    // Minimums of -5 and 0 would let a length of 0 through, so empty files must be ruled out apart
    // from the minimum. They still count as scanned.
    for (const std::int64_t minBytes : {-5, 0, 1})
        EXPECT_EQ(counters(scan({path("d")}, minBytes)), "groups 0 scanned 2 cloud 0 packages 0 unreadable 0")
            << "minBytes " << minBytes;
}

TEST_F(DuplicateScan, DefaultMinimumLeavesSmallerFilesOut) {
    // One byte on either side of the limit: 999,999 is left out, and 1,000,000 is already enough.
    file("d/small1", content('s', 999'999));
    file("d/small2", content('s', 999'999));
    file("d/large1", content('l', 1'000'000));
    file("d/large2", content('l', 1'000'000));
    const DuplicateReport report = scan({path("d")}, DuplicateScanner::kDefaultMinBytes);
    ASSERT_EQ(report.groups.size(), 1u);
    EXPECT_EQ(report.groups[0].bytes, 1'000'000);
    EXPECT_EQ(report.scanned, 4) << "files below the minimum are still counted as scanned";
}

TEST_F(DuplicateScan, EachFileIsTakenOnceThoughMetTwice) {
    file("links/a", content('h'));
    fs::create_hard_link(m_root / "links/a", m_root / "links/a2");
    EXPECT_EQ(counters(scan({path("links")})), "groups 0 scanned 2 cloud 0 packages 0 unreadable 0")
        << "two hard links of one file are one file";

    file("d/q", content('o'));
    file("d/sub/p", content('o'));
    // p lies below both roots and q below one, so the walk meets three entries: q once and p
    // twice. The group must still hold two files, or p would be listed as a duplicate of itself.
    const DuplicateReport overlapping = scan({path("d"), path("d/sub")});
    EXPECT_EQ(counters(overlapping), "groups 1 scanned 3 cloud 0 packages 0 unreadable 0");
    EXPECT_EQ(overlapping.groups[0].files.size(), 2u) << "a file reached from two roots is taken once";
}

TEST_F(DuplicateScan, PackagesAreNeverExamined) {
    // The root's own name has no package extension; the folder above it does. The package counts
    // once, and the two equal files inside are not scanned.
    file("Pictures/Lib.photoslibrary/originals/x", content('p'));
    file("Pictures/Lib.photoslibrary/originals/y", content('p'));
    EXPECT_EQ(counters(scan({path("Pictures/Lib.photoslibrary/originals")})),
              "groups 0 scanned 0 cloud 0 packages 1 unreadable 0")
        << "a root inside a package is not walked";

    // The copy inside the package equals the file outside, so entering the package would give a
    // group and a second scanned file.
    file("code/Proj.XcodeProj/copy", content('x'));
    file("code/original", content('x'));
    EXPECT_EQ(counters(scan({path("code")})), "groups 0 scanned 1 cloud 0 packages 1 unreadable 0")
        << "a package below a root is not entered, whatever the letter case of its extension";
}

TEST_F(DuplicateScan, TheHomeLibraryIsPassedOverExceptICloudDrive) {
    file("home/Library/Caches/a", content('l'));
    file("home/Library/Mobile Documents/b", content('l'));
    file("home/Documents/c", content('l'));
    file("home/Desktop/d", content('l'));

    // Only c and d are scanned. The four files have equal content, so a walk into Library would
    // show as a larger count and a larger group.
    EXPECT_EQ(counters(scan({home()})), "groups 1 scanned 2 cloud 0 packages 0 unreadable 0");
    // Giving Library itself as the root does not open it either, and passing it over raises no
    // counter.
    EXPECT_EQ(counters(scan({path("home/Library")})), "groups 0 scanned 0 cloud 0 packages 0 unreadable 0");
    const DuplicateReport iCloud = scan({path("home/Library/Mobile Documents"), path("home/Documents")});
    ASSERT_EQ(iCloud.groups.size(), 1u);
    EXPECT_EQ(iCloud.groups[0].files.size(), 2u) << "the iCloud Drive folder given as a root is walked";
}

TEST_F(DuplicateScan, HiddenRootIsWalkedButNothingHiddenBelowIt) {
    // The four files have the same content, so a hidden one taken by mistake would join the group.
    // Only x and y are expected, though the root's own name starts with a dot.
    file(".hidden/x", content('h'));
    file(".hidden/y", content('h'));
    file(".hidden/.inner/z", content('h'));
    file(".hidden/.dotfile", content('h'));
    const DuplicateReport report = scan({path(".hidden")});
    EXPECT_EQ(counters(report), "groups 1 scanned 2 cloud 0 packages 0 unreadable 0");
}

TEST_F(DuplicateScan, LinksAreNeitherFollowedNorCounted) {
    file("d/x", content('k'));
    // Equal to d/x but outside the root. Following either link would give x a partner, or at least
    // raise the count above 1.
    file("elsewhere/twin", content('k'));
    fs::create_symlink(m_root / "d/x", m_root / "d/linkToFile");
    fs::create_directory_symlink(m_root / "elsewhere", m_root / "d/linkToFolder");
    EXPECT_EQ(counters(scan({path("d")})), "groups 0 scanned 1 cloud 0 packages 0 unreadable 0");
}

TEST_F(DuplicateScan, RootGivenAsALinkMeansItsFolder) {
    file("real/x", content('r'));
    file("real/y", content('r'));
    fs::create_directory_symlink(m_root / "real", m_root / "link");
    const DuplicateReport report = scan({path("link")});
    ASSERT_EQ(report.groups.size(), 1u);
    // The scan was given the link, yet the reported path runs through the real folder.
    EXPECT_EQ(report.groups[0].files.front().path, path("real/x")) << "paths start at the canonical root";
}

TEST_F(DuplicateScan, FileChangedBeforeItsHashIsLeftOut) {
    struct Change {
        const char* rule;
        // Receives the path of the third file and changes it on disk in the middle of the scan.
        std::function<void(const std::string&)> apply;
    };
    const std::vector<Change> changes{
        {"grown", [](const std::string& p) { std::ofstream(p, std::ios::app) << "more"; }},
        {"replaced", [](const std::string& p) {
             // The new file has the same bytes and length, so comparing content would still match
             // it. It is another file under the old name, and that alone must leave it out.
             std::ofstream(p + ".new") << content('c');
             fs::rename(p + ".new", p);
         }},
    };
    for (const Change& change : changes) {
        file("d/one", content('c'));
        file("d/two", content('c'));
        const std::string three = file("d/three", content('c'));
        bool changed = false;
        const DuplicateReport report = DuplicateScanner::scan(
            {path("d")}, home(), 1, [] { return false; }, kNothingInTheCloud, [&](int, int) {
                // Progress is first reported once the total is known, so the walk is over and the
                // files are listed. The exchange lets the change run on that first call only.
                if (!std::exchange(changed, true)) change.apply(three);
            });
        ASSERT_EQ(report.groups.size(), 1u) << change.rule;
        // The expected entries are read after the scan, which works because one and two were not
        // touched.
        EXPECT_EQ(report.groups[0].files, (std::vector{listed("d/one"), listed("d/two")})) << change.rule;
        EXPECT_EQ(report.unreadable, 1) << change.rule;
        // The next case writes the same names again and must not find the changed file.
        fs::remove_all(m_root / "d");
    }
}

// Files are read by their names from their folders' descriptors, so what
// happens to a folder between the listing and the hashing must leave its
// files out, never lead the search anywhere else.
TEST_F(DuplicateScan, FolderChangedBeforeItsFilesAreHashedLeavesThemOut) {
    struct Change {
        const char* rule;
        // Receives the path of d/sub, the folder that holds two of the four equal files.
        std::function<void(const fs::path& sub)> apply;
    };
    const std::vector<Change> changes{
        {"removed", [](const fs::path& sub) { fs::remove_all(sub); }},
        {"moved aside", [](const fs::path& sub) { fs::rename(sub, sub.string() + ".old"); }},
        {"swapped for a link to itself moved aside",
         [](const fs::path& sub) {
             // The listed files can still be reached by their old paths, through the link. They
             // are left out all the same, because the folder at that place is now a link.
             fs::rename(sub, sub.string() + ".old");
             fs::create_directory_symlink(sub.string() + ".old", sub);
         }},
        {"swapped for a link to a folder of equal copies",
         [this](const fs::path& sub) {
             // Following the link would find equal names with equal content and report files from
             // outside the searched folder.
             file("elsewhere/a", content('v'));
             file("elsewhere/b", content('v'));
             fs::remove_all(sub);
             fs::create_directory_symlink(m_root / "elsewhere", sub);
         }},
        {"moved aside for another folder of equal copies",
         [this](const fs::path& sub) {
             // This time a real folder takes the place, with the same names and content, so only
             // the identity of what was listed tells the two apart.
             fs::rename(sub, sub.string() + ".old");
             file("d/sub/a", content('v'));
             file("d/sub/b", content('v'));
         }},
    };
    for (const Change& change : changes) {
        file("d/one", content('v'));
        file("d/two", content('v'));
        file("d/sub/a", content('v'));
        file("d/sub/b", content('v'));
        bool changed = false;
        const DuplicateReport report = DuplicateScanner::scan(
            {path("d")}, home(), 1, [] { return false; }, kNothingInTheCloud, [&](int, int) {
                // Runs once, on the first progress call. A second run would try to move a folder
                // that is already gone.
                if (!std::exchange(changed, true)) change.apply(m_root / "d/sub");
            });
        ASSERT_EQ(report.groups.size(), 1u) << change.rule;
        EXPECT_EQ(report.groups[0].files, (std::vector{listed("d/one"), listed("d/two")})) << change.rule;
        // The two files of d/sub count one by one, not as a single folder.
        EXPECT_EQ(report.unreadable, 2) << change.rule;
        // Clears what the cases leave behind. Removing a path that does not exist is no error, so
        // the same lines serve cases that made no such folder.
        fs::remove_all(m_root / "d");
        fs::remove_all(m_root / "d/sub.old");
        fs::remove_all(m_root / "elsewhere");
    }
}

TEST_F(DuplicateScan, EqualNamesInOtherFoldersKeepTheirOwnPaths) {
    // Five files are called same, in five folders, with two contents between them. Mixing up
    // folders would join a right name to a wrong path. The sixth, other, has the letter n but half
    // the length, so it stays alone.
    file("d/same", content('n'), 3000);
    file("d/a/same", content('n'), 1000);
    file("d/b/same", content('n'), 2000);
    file("d/c/same", content('m'));
    file("d/a/b/same", content('m'), 500);
    file("d/c/other", content('n', 50'000));
    const DuplicateReport report = scan({path("d")});
    ASSERT_EQ(report.groups.size(), 2u) << counters(report);
    // Three copies save more than two, so the n group comes first, ordered by times 1000, 2000 and
    // 3000.
    EXPECT_EQ(report.groups[0].files, (std::vector{listed("d/a/same"), listed("d/b/same"), listed("d/same")}));
    EXPECT_EQ(report.groups[1].files, (std::vector{listed("d/a/b/same"), listed("d/c/same")}));
    EXPECT_EQ(counters(report), "groups 2 scanned 6 cloud 0 packages 0 unreadable 0");
}

TEST_F(DuplicateScan, AFileOfSeveralNamesIsOneCopy) {
    file("d/a/first", content('s'));
    fs::create_directories(m_root / "d/b");
    // With the next link the file has three names, in two folders. They are scanned one by one,
    // which with the copy makes four, but they stand for one set of data.
    fs::create_hard_link(m_root / "d/a/first", m_root / "d/b/second");
    fs::create_hard_link(m_root / "d/a/first", m_root / "d/a/third");
    file("d/c/copy", content('s'));
    const DuplicateReport report = scan({path("d")});
    ASSERT_EQ(report.groups.size(), 1u) << counters(report);
    const std::vector<DuplicateFile>& files = report.groups[0].files;
    ASSERT_EQ(files.size(), 2u) << "the names of one file are one copy";
    EXPECT_EQ(files[1], listed("d/c/copy"));
    // Which of the three names is met first depends on the order of the walk, so the expected
    // entry is built from the name reported. Any of them sorts before d/c/copy at an equal time.
    EXPECT_EQ(files[0], listed(fs::relative(files[0].path, m_root))) << "one of its names, as walked";
    EXPECT_EQ(files[0].identity, listed("d/a/first").identity);
    EXPECT_EQ(counters(report), "groups 1 scanned 4 cloud 0 packages 0 unreadable 0");
}

// A copy whose file has another name, inside the searched folder or out of
// it, keeps its data when it goes: it is listed with its names and frees
// nothing, and a group in which every copy is such a file is not offered.
struct OtherName {
    const char* rule;
    std::vector<std::pair<const char*, const char*>> links;  // (name in d, its other name)
    std::size_t groups;
};

void PrintTo(const OtherName& c, std::ostream* os) { *os << c.rule; }

// DuplicateScan already is a gtest fixture, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class DuplicateScanNames : public DuplicateScan, public ::testing::WithParamInterface<OtherName> {};

TEST_P(DuplicateScanNames, ACopyThatKeepsAnotherNameFreesNothing) {
    // The times 1000, 2000 and 3000 fix the order in the group, so the checks below can go by
    // index.
    file("d/single", content('l'), 1000);
    file("d/linked", content('l'), 2000);
    file("d/alsoLinked", content('l'), 3000);
    for (const auto& [name, other] : GetParam().links) {
        fs::create_directories((m_root / other).parent_path());
        fs::create_hard_link(m_root / name, m_root / other);
    }
    // With both links made, the single file is the last copy that could free space. Taking it away
    // leaves two equal files with two names each.
    if (GetParam().links.size() == 2) fs::remove(m_root / "d/single");
    const DuplicateReport report = scan({path("d")});
    ASSERT_EQ(report.groups.size(), GetParam().groups) << counters(report);
    if (report.groups.empty()) return;
    const std::vector<DuplicateFile>& files = report.groups[0].files;
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0], listed("d/single"));
    // Only the identity is compared: when the other name lies in d/sub, the walk may report either
    // name.
    EXPECT_EQ(files[1].identity, listed("d/linked").identity);
    EXPECT_EQ(files[1].links, 2) << "the copy is listed with its names";
    EXPECT_EQ(files[2], listed("d/alsoLinked"));
    EXPECT_EQ(report.groups[0].extraBytes(), files[0].allocatedBytes + files[2].allocatedBytes)
        << "keeping the linked copy frees the other two, and nothing more";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DuplicateScanNames,
    ::testing::Values(OtherName{"other name outside the folder", {{"d/linked", "elsewhere/linked"}}, 1},
                      OtherName{"other name inside the folder", {{"d/linked", "d/sub/linked"}}, 1},
                      OtherName{"every copy left keeps another name",
                                {{"d/linked", "elsewhere/linked"}, {"d/alsoLinked", "elsewhere/alsoLinked"}},
                                0}));

TEST_F(DuplicateScan, GroupsComeLargestSavingFirstThenByHashDescending) {
    // Long copies with a hole save less than short whole ones: the space on
    // disk orders the groups, not the length.
    for (const char* name : {"d/hole1", "d/hole2"}) {
        // Ten bytes are written and the file is then stretched to 5,000,000. The added part reads
        // as zeros, so the two files stay equal, but it need not take space on disk.
        file(name, content('h', 10));
        fs::resize_file(path(name), 5'000'000);
    }
    file("d/whole1", content('w', 600'000));
    file("d/whole2", content('w', 600'000));
    file("d/pair1", content('p', 200));
    file("d/pair2", content('p', 200));
    file("d/other1", content('o', 300));
    file("d/other2", content('o', 300));
    const DuplicateReport report = scan({path("d")});
    ASSERT_EQ(report.groups.size(), 4u);
    EXPECT_EQ(report.groups[0].bytes, 600'000) << "the most space on disk first";
    // Checks neighbours only, which is enough for the whole order. Groups that save the same
    // amount must stand by falling hash.
    for (std::size_t i = 1; i < report.groups.size(); ++i) {
        const DuplicateGroup& before = report.groups[i - 1];
        const DuplicateGroup& after = report.groups[i];
        EXPECT_TRUE(before.extraBytes() > after.extraBytes() ||
                    (before.extraBytes() == after.extraBytes() && before.hash > after.hash))
            << "group " << i;
    }
    // Finds a group by its length, which works because the four lengths in this test all differ.
    const auto at = [&](std::int64_t bytes) {
        return std::ranges::find(report.groups, bytes, &DuplicateGroup::bytes)->extraBytes();
    };
    // In a group of two copies of equal size on disk, the saving is what one of them takes.
    EXPECT_EQ(at(600'000), listed("d/whole2").allocatedBytes);
    EXPECT_EQ(at(5'000'000), listed("d/hole2").allocatedBytes);
    // Guards the test itself: on a file system that stored the hole in full, the order above would
    // prove nothing.
    EXPECT_LT(at(5'000'000), 5'000'000) << "the fixture's copies take less than their length";
}

TEST_F(DuplicateScan, CancelledWalkGivesNoGroups) {
    file("d/x", content('w'));
    file("d/y", content('w'));
    file("d/z", content('w'));
    int calls = 0;
    const DuplicateReport report = DuplicateScanner::scan(
        {path("d")}, home(), 1, [&] { return ++calls == 3; }, kNothingInTheCloud, [](int, int) {});
    EXPECT_EQ(counters(report), "groups 0 scanned 1 cloud 0 packages 0 unreadable 0")
        << "the counters stand as they were when the walk stopped";
}

TEST_F(DuplicateScan, CancelledHashingKeepsTheGroupsFinished) {
    // Two lengths make two buckets, hashed from 100 bytes up, so the small pair is settled before
    // the large one is cancelled.
    file("d/small1", content('s', 100));
    file("d/small2", content('s', 100));
    file("d/large1", content('l', 200));
    file("d/large2", content('l', 200));
    bool cancelled = false;
    std::vector<std::pair<int, int>> progress;
    const DuplicateReport report = DuplicateScanner::scan(
        {path("d")}, home(), 1, [&] { return cancelled; }, kNothingInTheCloud, [&](int done, int total) {
            progress.emplace_back(done, total);
            // Stays false for the first three calls and turns true at 4 of 4. The large pair is
            // then unfinished and gives no group, while the small one is kept.
            cancelled = done == total;  // while the last bucket is still being hashed
        });
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
    ASSERT_EQ(report.groups.size(), 1u) << "buckets are hashed smallest first";
    EXPECT_EQ(report.groups[0].bytes, 100);
    EXPECT_EQ(report.unreadable, 0) << "a hash ended by cancelling is no failure";
}

TEST_F(DuplicateScan, CloudOnlyEntriesAreNeverRead) {
    file("d/local", content('i'));
    file("d/cloudCopy", content('i'));
    file("d/cloudFolder/copy", content('i'));
    std::vector<std::string> asked;
    // Records the paths the scan asks about and answers yes for one file and one folder.
    const DuplicateReport report = scan({path("d")}, 1, [&](const std::string& p, std::uint32_t) {
        asked.push_back(p);
        return p == path("d/cloudCopy") || p == path("d/cloudFolder");
    });
    // The folder counts as one skipped entry whatever it holds, which with the file makes 2. Only
    // d/local is scanned, and it has no partner left.
    EXPECT_EQ(counters(report), "groups 0 scanned 1 cloud 2 packages 0 unreadable 0")
        << "a cloud-only file is counted as skipped, never as scanned, and forms no group";
    // No question about the file inside shows that the folder was not entered.
    EXPECT_EQ(std::ranges::count(asked, path("d/cloudFolder/copy")), 0);
}

TEST_F(DuplicateScan, WhatCannotBeReadIsCounted) {
    write("file");
    // A root that does not exist and a root that is a plain file count as one unreadable entry
    // each.
    EXPECT_EQ(counters(scan({path("missing"), path("file")})), "groups 0 scanned 0 cloud 0 packages 0 unreadable 2");

    file("d/x", content('u'));
    file("d/y", content('u'));
    file("d/locked/z", content('u'));
    // The scan below runs as another user, so the rights of others decide. On m_root they may pass
    // through but not list, d may be listed and entered, x and y may be read, and locked is
    // closed.
    fs::permissions(m_root, fs::perms::owner_all | fs::perms::others_exec);
    fs::permissions(m_root / "d", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(m_root / "d/x", fs::perms::owner_all | fs::perms::others_read);
    fs::permissions(m_root / "d/y", fs::perms::owner_all | fs::perms::others_read);
    fs::permissions(m_root / "d/locked", fs::perms::none);
    const std::string root = path("d");
    const int status = test::runAsNobody([&] {
        // x and y form the group, and the locked folder counts once. z is neither scanned nor
        // counted, since its folder cannot be listed.
        return counters(scan({root})) == "groups 1 scanned 2 cloud 0 packages 0 unreadable 1" ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

TEST_F(DuplicateScan, RequestsCarryAProofTheEngineAccepts) {
    file("d/old", content('q'), 1000);
    file("d/new", content('q'), 2000);
    const DuplicateReport report = scan({path("d")});
    ASSERT_EQ(report.groups.size(), 1u);
    // Links the two halves: the groups of a real scan go straight into requests. Only new is
    // selected, so old, with time 1000, is the copy to keep.
    const auto requests = DuplicateScanner::requests(report.groups, {path("d/new")});
    ASSERT_EQ(requests.size(), 1u);
    ASSERT_TRUE(requests[0].twin);
    EXPECT_EQ(requests[0].twin->keep, path("d/old"));
    // The proof is checked against the files on disk, with the identity of the file that is to go.
    EXPECT_TRUE(requests[0].twin->verify(path("d/new"), listed("d/new").identity));
}

struct ExtensionCase {
    const char* path;
    bool package;
};

void PrintTo(const ExtensionCase& c, std::ostream* os) { *os << c.path; }

class DuplicatePackage : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(DuplicatePackage, ByExtensionOnly) {
    EXPECT_EQ(isPackage(GetParam().path), GetParam().package) << GetParam().path;
}

// The paths need not exist, since the name alone decides. A name such as .app is a hidden file
// without an extension, so it is no package. In a.app.zip only the last extension counts, and
// Upper.APP shows that letter case does not matter.
INSTANTIATE_TEST_SUITE_P(
    Extensions, DuplicatePackage,
    ::testing::Values(ExtensionCase{"/x/a.photoslibrary", true}, ExtensionCase{"/x/a.photolibrary", true},
                      ExtensionCase{"/x/a.musiclibrary", true}, ExtensionCase{"/x/a.tvlibrary", true},
                      ExtensionCase{"/x/a.imovielibrary", true}, ExtensionCase{"/x/a.fcpbundle", true},
                      ExtensionCase{"/x/a.logicx", true}, ExtensionCase{"/x/a.band", true},
                      ExtensionCase{"/x/a.sparsebundle", true}, ExtensionCase{"/x/a.backupbundle", true},
                      ExtensionCase{"/x/a.app", true}, ExtensionCase{"/x/a.bundle", true},
                      ExtensionCase{"/x/a.framework", true}, ExtensionCase{"/x/a.xcodeproj", true},
                      ExtensionCase{"/x/a.rtfd", true}, ExtensionCase{"/x/a.keychain", true},
                      ExtensionCase{"/x/a.keychain-db", true}, ExtensionCase{"/x/a.pages", true},
                      ExtensionCase{"/x/a.numbers", true}, ExtensionCase{"/x/a.key", true},
                      ExtensionCase{"/x/a.aplibrary", true}, ExtensionCase{"/x/a.theater", true},
                      ExtensionCase{"/x/a.playground", true}, ExtensionCase{"/x/a.xcarchive", true},
                      ExtensionCase{"/x/a.lrdata", true}, ExtensionCase{"/x/a.lrlibrary", true},
                      ExtensionCase{"/x/Upper.APP", true}, ExtensionCase{"/x/.app", false},
                      ExtensionCase{"/x/a.txt", false}, ExtensionCase{"/x/plain", false},
                      ExtensionCase{"/x/a.app.zip", false}));

} // namespace
} // namespace velmora
