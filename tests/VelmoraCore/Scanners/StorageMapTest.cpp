#include "Scanners/StorageMap.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

StorageItem file(const char* path, std::int64_t bytes) { return StorageItem{path, bytes, false, Date{}}; }
StorageItem folder(const char* path, std::int64_t bytes) { return StorageItem{path, bytes, true, Date{}}; }

// "/" holds /r (1000): /r/a (700: big 600, small 100) and /r/f (300).
StorageMap sample() {
    StorageMap map;
    map.children["/"] = {folder("/r", 1000)};
    map.children["/r"] = {folder("/r/a", 700), file("/r/f", 300)};
    map.children["/r/a"] = {file("/r/a/big", 600), file("/r/a/small", 100)};
    map.totals = {{"/", 5000}, {"/r", 1000}, {"/r/a", 700}};
    map.largest = {file("/r/a/big", 600), file("/R/A/Other", 200), file("/r/f", 300)};
    map.skippedCloud = 2;
    map.unreadable = 3;
    return map;
}

TEST(StorageMapRemove, FileLowersEveryAncestorButTheFileSystemRoot) {
    StorageMap map = sample();
    map.remove("/r/a/big");

    StorageMap expected = sample();
    expected.children["/"] = {folder("/r", 400)};
    expected.children["/r"] = {folder("/r/a", 100), file("/r/f", 300)};
    expected.children["/r/a"] = {file("/r/a/small", 100)};
    expected.totals = {{"/", 5000}, {"/r", 400}, {"/r/a", 100}};
    expected.largest = {file("/R/A/Other", 200), file("/r/f", 300)};
    EXPECT_EQ(map, expected);
}

TEST(StorageMapRemove, SizesNeverGoBelowZero) {
    StorageMap map = sample();
    map.totals["/r"] = 50;
    map.children["/"] = {folder("/r", 10)};
    map.remove("/r/a/big");
    EXPECT_EQ(map.totals["/r"], 0);
    EXPECT_EQ(map.children["/"].front().bytes, 0);
}

TEST(StorageMapRemove, FolderTakesItsLargestItemsInAnyCase) {
    StorageMap map = sample();
    map.remove("/r/a");

    EXPECT_EQ(map.largest, std::vector{file("/r/f", 300)}) << "inside the folder by components, letter case ignored";
    EXPECT_FALSE(map.children.contains("/r/a"));
    EXPECT_EQ(map.children["/r"], std::vector{file("/r/f", 300)});
    EXPECT_EQ(map.totals["/r"], 300) << "the folder's size comes from its parent's list";
    EXPECT_EQ(map.children["/"], std::vector{folder("/r", 300)});
}

TEST(StorageMapRemove, SizeComesFromTheLargestItemsFirst) {
    StorageMap map = sample();
    map.largest.front().bytes = 650;  // disagrees with the folder's list on purpose
    map.remove("/r/a/big");
    EXPECT_EQ(map.totals["/r/a"], 50);
}

TEST(StorageMapRemove, UnknownPathChangesNothing) {
    StorageMap map = sample();
    map.remove("/r/a/missing");
    map.remove("/elsewhere");
    EXPECT_EQ(map, sample());
}

} // namespace
} // namespace velmora
