/*
 * Checks a folder lister that is filled by read and then emptied name by name through next, with
 * an empty name marking the end. The chunk is handed in by the caller and reused from read to
 * read. The tests cover a folder too large for one chunk, reuse of one object for another folder,
 * and a read that fails after one that worked.
 */
#include "Platform/FolderNames.h"

#include "Files/DirectoryTree.h"
#include "Support/ThrowawayTree.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cerrno>
#include <set>
#include <string>

namespace velmora {
namespace {

using test::ThrowawayTree;

// Collects into a multiset, not a set, so that a name delivered twice makes the comparison fail.
std::multiset<std::string> allNames(FolderNames& names) {
    std::multiset<std::string> result;
    for (std::string_view name = names.next(); !name.empty(); name = names.next()) {
        // Looks one byte past the view, which is only allowed because the lister promises a NUL
        // there; callers can then hand the name to system calls without copying it.
        EXPECT_EQ(name.data()[name.size()], '\0') << "each name is followed by a NUL byte";
        result.emplace(name);
    }
    return result;
}

class FolderNamesTest : public ThrowawayTree {};

TEST_F(FolderNamesTest, ListsAFolderLargerThanOneChunkEachNameOnce) {
    // About 250 bytes a record: far more than one 32 KiB read of the kernel.
    std::multiset<std::string> expected;
    // 600 names of 240 digits make at least 144,000 bytes, so five or more reads of 32,768 bytes
    // are needed and names fall on both sides of the seams.
    for (int i = 0; i < 600; ++i) expected.insert(test::fs::path(write(fmt::format("big/{:0>240}", i))).filename());
    expected.insert(".hidden");
    write("big/.hidden");

    const UniqueFd folder = openDirectory(path("big"));
    ASSERT_TRUE(folder);
    FolderNames names;
    FolderNames::Chunk chunk;
    ASSERT_TRUE(names.read(folder.get(), chunk));
    EXPECT_EQ(allNames(names), expected) << "every name once, without . and ..";
    EXPECT_TRUE(names.next().empty()) << "stays at the end";
}

TEST_F(FolderNamesTest, ReusedForASmallerFolderHoldsOnlyItsNames) {
    write("big/one-of-many");
    write("big/another");
    write("small/only");
    FolderNames names;
    FolderNames::Chunk chunk;
    // No name is taken between the two reads, so anything the second read failed to drop from
    // "big" would turn up in the result.
    for (const char* folder : {"big", "small"}) {
        const UniqueFd fd = openDirectory(path(folder));
        ASSERT_TRUE(fd);
        ASSERT_TRUE(names.read(fd.get(), chunk));
    }
    EXPECT_EQ(allNames(names), std::multiset<std::string>{"only"});
}

TEST_F(FolderNamesTest, FailureLeavesNoNamesAndTellsWhy) {
    write("folder/kept");
    const std::string file = write("file");
    const UniqueFd folder = openDirectory(path("folder"));
    ASSERT_TRUE(folder);
    FolderNames names;
    FolderNames::Chunk chunk;
    ASSERT_TRUE(names.read(folder.get(), chunk));

    // Opening a plain file succeeds, so the failure has to come from the listing itself.
    const UniqueFd notAFolder{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
    ASSERT_TRUE(notAFolder);
    // Cleared first, so that ENOTDIR below can't be left over from an earlier call.
    errno = 0;
    EXPECT_FALSE(names.read(notAFolder.get(), chunk));
    EXPECT_EQ(errno, ENOTDIR);
    EXPECT_TRUE(names.next().empty()) << "the earlier folder's names are gone";
}

} // namespace
} // namespace velmora
