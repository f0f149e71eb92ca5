/*
 * Checks that an atomic write puts a new file under the name instead of changing the file already
 * there. That shows in three ways: an open reader keeps the old bytes, a link is itself replaced
 * while its target stays, and a missing folder raises an error without being created.
 */
#include "Platform/AtomicFile.h"

#include "Platform/DurableStep.h"
#include "Platform/UniqueFd.h"
#include "Support/ThrowawayTree.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::readWholeFile;
using test::ThrowawayTree;

TEST_F(ThrowawayTree, AtomicWriteReplacesWholeAndLeavesOpenReadersTheOldBytes) {
    const std::string target = write("list.json", "old bytes");
    const UniqueFd reader{::open(target.c_str(), O_RDONLY | O_CLOEXEC)};
    int steps = 0;
    // The hook outlives this call and refers to a local counter, so it has to be cleared before
    // the test returns.
    setDurableStepHook([&] { ++steps; });
    // Fixes the mask so that the mode checked below is predictable: 0666 without 022 is 0644. The
    // mask belongs to the whole process, hence the restore.
    const mode_t previous = ::umask(022);
    writeFileAtomically(target, "new");
    ::umask(previous);
    setDurableStepHook({});

    EXPECT_EQ(readWholeFile(target), "new");
    EXPECT_EQ(steps, 1);
    char buffer[16] = {};
    // 9 is the length of "old bytes"; a file rewritten in place would give the 3 bytes of "new".
    EXPECT_EQ(::read(reader.get(), buffer, sizeof buffer), 9) << "a new file took the name; the old one is intact";
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::mask, fs::perms(0644));
    // The one entry left is list.json itself.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_root), fs::directory_iterator()), 1) << "no temporary left";
}

TEST_F(ThrowawayTree, AtomicWriteReplacesALinkInsteadOfFollowingIt) {
    const std::string elsewhere = write("elsewhere", "untouched");
    fs::create_symlink(elsewhere, path("list.json"));
    writeFileAtomically(path("list.json"), "[]");
    EXPECT_FALSE(fs::is_symlink(path("list.json")));
    EXPECT_EQ(readWholeFile(path("list.json")), "[]");
    EXPECT_EQ(readWholeFile(elsewhere), "untouched");
}

TEST_F(ThrowawayTree, AtomicWriteIntoAMissingFolderFails) {
    EXPECT_THROW(writeFileAtomically(path("missing/list.json"), "[]"), std::system_error);
    EXPECT_FALSE(fs::exists(path("missing")));
}

} // namespace
} // namespace velmora
