/*
 * Checks the map of folder lists, folder totals and largest items: what removing a path changes,
 * whether a list reads back as it was given, and when two maps are equal. The removal tests start
 * from a small tree of plain text paths, change one map and compare it, whole or in part, with
 * what should be left. Batch removal has no expected map of its own: it is held against removing
 * the same paths one at a time, so it relies on the single removal tests being right.
 */
#include "Scanners/StorageMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

namespace velmora {
namespace {

StorageItem file(const char* path, std::int64_t bytes) { return StorageItem{path, bytes, false, Date{}}; }
StorageItem folder(const char* path, std::int64_t bytes) { return StorageItem{path, bytes, true, Date{}}; }

// "/" holds /r (1000): /r/a (700: big 600, small 100) and /r/f (300).
StorageMap sample() {
    StorageMap map;
    map.setChildren("/", {folder("/r", 1000)});
    map.setChildren("/r", {folder("/r/a", 700), file("/r/f", 300)});
    map.setChildren("/r/a", {file("/r/a/big", 600), file("/r/a/small", 100)});
    // The total of "/" is larger than the 1000 its list adds up to, so a removal that lowered it
    // would show. The first pair is spelled out because the element type of the braced list is
    // deduced from it.
    for (const auto& [path, bytes] : {std::pair{"/", 5000}, {"/r", 1000}, {"/r/a", 700}}) map.setTotal(path, bytes);
    // "/R/A/Other" is in no folder's list and differs from /r/a in letter case, so it can leave
    // the largest items only by a match that ignores case.
    map.largest = {file("/r/a/big", 600), file("/R/A/Other", 200), file("/r/f", 300)};
    map.skippedCloud = 2;
    map.unreadable = 3;
    return map;
}

TEST(StorageMapRemove, FileLowersEveryAncestorButTheFileSystemRoot) {
    StorageMap map = sample();
    map.remove("/r/a/big");

    StorageMap expected = sample();
    // The 600 bytes go from each level: /r drops from 1000 to 400 and /r/a from 700 to 100, in the
    // lists and in the totals alike. The total of "/" stays at the 5000 set by sample(), even
    // though its entry for /r shrinks.
    expected.setChildren("/", {folder("/r", 400)});
    expected.setChildren("/r", {folder("/r/a", 100), file("/r/f", 300)});
    expected.setChildren("/r/a", {file("/r/a/small", 100)});
    expected.setTotal("/r", 400);
    expected.setTotal("/r/a", 100);
    expected.largest = {file("/R/A/Other", 200), file("/r/f", 300)};
    EXPECT_EQ(map, expected);
}

TEST(StorageMapRemove, SizesNeverGoBelowZero) {
    StorageMap map = sample();
    // Both sizes set here are below the 600 bytes being removed; plain subtraction would give -550
    // for the total and -590 for the entry in the list of "/".
    map.setTotal("/r", 50);
    map.setChildren("/", {folder("/r", 10)});
    map.remove("/r/a/big");
    EXPECT_EQ(map.total("/r"), 0);
    ASSERT_EQ(map.children("/").size(), 1u);
    EXPECT_EQ(map.children("/").front().bytes, 0);
}

TEST(StorageMapRemove, FolderTakesItsLargestItemsInAnyCase) {
    StorageMap map = sample();
    // Takes 700 bytes from /r, leaving 1000 - 700 = 300.
    map.remove("/r/a");

    EXPECT_EQ(map.largest, std::vector{file("/r/f", 300)}) << "inside the folder by components, letter case ignored";
    EXPECT_FALSE(map.hasChildren("/r/a"));
    EXPECT_EQ(map.children("/r"), std::vector{file("/r/f", 300)});
    EXPECT_EQ(map.total("/r"), 300) << "the folder's size comes from its parent's list";
    EXPECT_EQ(map.children("/"), std::vector{folder("/r", 300)});
}

TEST(StorageMapRemove, FolderLeavesTheListsOfFoldersInsideIt) {
    StorageMap map = sample();
    map.remove("/r");

    EXPECT_FALSE(map.hasChildren("/r"));
    EXPECT_EQ(map.total("/r"), 1000) << "only the folder's list goes, not its total";
    // The root's list must outlive its last item: an empty list and no list are different states.
    EXPECT_TRUE(map.hasChildren("/"));
    EXPECT_TRUE(map.children("/").empty());
    EXPECT_EQ(map.children("/r/a"), (std::vector{file("/r/a/big", 600), file("/r/a/small", 100)}))
        << "a folder inside keeps its list";
    EXPECT_EQ(map.total("/r/a"), 700);
    std::vector<std::string> listed = map.listedFolders();
    // Sorted first, so that the test does not depend on the order in which folders are reported.
    std::ranges::sort(listed);
    EXPECT_EQ(listed, (std::vector<std::string>{"/", "/r/a"}));
}

TEST(StorageMapRemove, SizeComesFromTheLargestItemsFirst) {
    StorageMap map = sample();
    map.largest.front().bytes = 650;  // disagrees with the folder's list on purpose
    map.remove("/r/a/big");
    // 700 - 650 = 50; the 600 in the folder's own list would have left 100.
    EXPECT_EQ(map.total("/r/a"), 50);
}

TEST(StorageMapRemove, UnknownPathChangesNothing) {
    StorageMap map = sample();
    // The first path lies in a folder that has a list, the second directly under "/", whose list
    // lacks it. Neither may lower a size on the way up.
    map.remove("/r/a/missing");
    map.remove("/elsewhere");
    EXPECT_EQ(map, sample());
}

// One list to store and read back. The rule also ends the test's name, so it must be unique and
// use only characters GoogleTest accepts there.
struct ReadBackCase {
    const char* rule;
    std::string folder;
    std::vector<StorageItem> items;
};

void PrintTo(const ReadBackCase& c, std::ostream* out) { *out << c.rule; }

// Gives 3000 names of 41 to 44 characters, about 130,000 in all, with sizes falling from 3000 to 1
// and every second item a folder.
std::vector<StorageItem> manyNames() {
    std::vector<StorageItem> items;
    for (int i = 0; i < 3000; ++i)
        items.push_back({"/many/" + std::string(40, 'n') + std::to_string(i), 3000 - i, i % 2 == 0, Date{}});
    return items;
}

class StorageMapReading : public ::testing::TestWithParam<ReadBackCase> {};

// A map keeps an item as a name under its folder wherever it can; whatever
// it keeps, the list reads back exactly as it was given.
TEST_P(StorageMapReading, ReadsBackTheListAsGiven) {
    const ReadBackCase& c = GetParam();
    StorageMap map;
    map.setChildren(c.folder, c.items);
    // Holds for the empty list too: being given a list, even one without items, makes a folder
    // listed.
    EXPECT_TRUE(map.hasChildren(c.folder));
    EXPECT_EQ(map.children(c.folder), c.items);
    EXPECT_EQ(map.itemCount(), c.items.size());
    EXPECT_FALSE(map.total(c.folder)) << "a list gives no total";
    const StorageMap copy = map;
    EXPECT_EQ(copy.children(c.folder), c.items) << "a copy reads the same";
}

// In itemOutsideItsFolderKeepsItsPath no path is "/a/" plus one plain name: the first lies
// elsewhere, the second is two levels down, the third has a doubled slash. The date case fails if
// anything finer than a second is dropped.
INSTANTIATE_TEST_SUITE_P(Rules, StorageMapReading, ::testing::Values(
    ReadBackCase{"underTheFileSystemRoot", "/", {folder("/r", 10), file("/f", 5)}},
    ReadBackCase{"folderEndingInASlashGainsNoSecond", "/a/", {file("/a/x", 1)}},
    ReadBackCase{"itemOutsideItsFolderKeepsItsPath", "/a", {file("/b/c", 1), file("/a/b/c", 2), file("/a//c", 3)}},
    ReadBackCase{"namesFillingSeveralBlocks", "/many", manyNames()},
    ReadBackCase{"nameLongerThanABlock", "/long", {file(("/long/" + std::string(70000, 'l')).c_str(), 7)}},
    ReadBackCase{"datesKeepTheirFractions", "/d",
                 {StorageItem{"/d/x", 1, false, Date{std::chrono::nanoseconds{1'700'000'000'123'456'789}}}}},
    ReadBackCase{"emptyList", "/e", {}}),
    [](const auto& info) { return std::string(info.param.rule); });

struct BatchCase {
    const char* rule;
    std::vector<std::string> paths;
};

void PrintTo(const BatchCase& c, std::ostream* out) { *out << c.rule; }

// The sample, with a folder of many files, an item kept by its whole path
// and a name given twice in one list.
StorageMap batchSample() {
    StorageMap map = sample();
    // File i has 500 - i bytes, so the sizes run from 500 down to 1 and add up to 500 * 501 / 2 =
    // 125,250, the total set below.
    std::vector<StorageItem> cache;
    for (int i = 0; i < 500; ++i)
        cache.push_back(file(("/r/c/" + std::to_string(i)).c_str(), 500 - i));
    map.setChildren("/r/c", cache);
    map.setTotal("/r/c", 125'250);
    // The total of /r stays at the 1000 from sample(), far less than this list holds. Removing the
    // cache files drives it to zero, where the batch must stop just as single removals do.
    map.setChildren("/r", {folder("/r/a", 700), folder("/r/c", 125'250), file("/r/f", 300), file("/r/f", 5),
                           file("/elsewhere/x", 9)});
    return map;
}

class StorageMapBatchRemoval : public ::testing::TestWithParam<BatchCase> {};

// A cleanup takes its items out in one batch: the map must end as removing
// them one by one leaves it.
TEST_P(StorageMapBatchRemoval, EndsAsRemovingEachInTurn) {
    StorageMap oneByOne = batchSample();
    for (const std::string& path : GetParam().paths) oneByOne.remove(path);
    StorageMap batch = batchSample();
    batch.remove(std::span<const std::string>(GetParam().paths));
    EXPECT_EQ(batch, oneByOne);
    // Compares the two lists as they read back, item by item and in order, apart from the map's
    // own equality.
    EXPECT_EQ(batch.children("/r/c"), oneByOne.children("/r/c"));
    EXPECT_EQ(batch.children("/r"), oneByOne.children("/r"));
}

// Runs from 499 down to 0, the reverse of the list's order, so each removal in turn takes the last
// item left.
std::vector<std::string> everyCacheFile() {
    std::vector<std::string> paths;
    for (int i = 499; i >= 0; --i) paths.push_back("/r/c/" + std::to_string(i));
    return paths;
}

// In folderThenAFileInside the list holding the file is already gone when its turn comes. In
// theWholeRoot it is not: /r/c keeps its list after /r goes, and /r/c/1 must still leave it.
INSTANTIATE_TEST_SUITE_P(Rules, StorageMapBatchRemoval, ::testing::Values(
    BatchCase{"everyFileOfAFolder", everyCacheFile()},
    BatchCase{"fileThenItsFolder", {"/r/a/big", "/r/a"}},
    BatchCase{"folderThenAFileInside", {"/r/a", "/r/a/small"}},
    BatchCase{"samePathTwice", {"/r/c/7", "/r/c/7"}},
    BatchCase{"nameListedTwice", {"/r/f"}},
    BatchCase{"itemKeptByItsWholePath", {"/elsewhere/x"}},
    BatchCase{"largestItemAndUnknownPaths", {"/R/A", "/r/a/missing", "/r/c/3", "/nowhere"}},
    BatchCase{"theWholeRoot", {"/r", "/r/c/1"}}),
    [](const auto& info) { return std::string(info.param.rule); });

TEST(StorageMapEquality, MapsAreEqualWhenTheyReadTheSame) {
    StorageMap reordered;
    reordered.largest = sample().largest;
    reordered.skippedCloud = 2;
    reordered.unreadable = 3;
    for (const auto& [path, bytes] : {std::pair{"/r/a", 700}, {"/", 5000}, {"/r", 1000}}) reordered.setTotal(path, bytes);
    reordered.setChildren("/r/a", {file("/r/a/big", 600), file("/r/a/small", 100)});
    // This list is replaced by the next line and must leave no trace in the comparison.
    reordered.setChildren("/r", {file("/r/f", 1)});
    reordered.setChildren("/r", {folder("/r/a", 700), file("/r/f", 300)});
    reordered.setChildren("/", {folder("/r", 1000)});
    EXPECT_EQ(reordered, sample()) << "built in another order, a list given twice keeps the second";

    StorageMap otherTotal = sample();
    otherTotal.setTotal("/r", 999);
    EXPECT_NE(otherTotal, sample());
    StorageMap extraList = sample();
    extraList.setChildren("/r/f", {});
    EXPECT_NE(extraList, sample()) << "an empty list is still a list";
    StorageMap otherItem = sample();
    // Paths and sizes match the sample; only the folder flag of /r/f differs.
    otherItem.setChildren("/r", {folder("/r/a", 700), folder("/r/f", 300)});
    EXPECT_NE(otherItem, sample());
}

} // namespace
} // namespace velmora
