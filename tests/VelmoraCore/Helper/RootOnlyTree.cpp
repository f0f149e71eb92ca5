/*
 * Makes a fresh, uniquely named folder under /run for a test after checking the user and /run
 * itself, and deletes it with its contents afterwards.
 */
#include "VelmoraCore/Helper/RootOnlyTree.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace velmora::test {

namespace fs = std::filesystem;

void RootOnlyTree::SetUp() {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: only root can make a folder that only root controls";
    struct stat run {};
    // lstat does not follow links, so a /run that is a link is no folder here and skips the test.
    // The mask 022 joins the write bits of group and others: 0775 & 022 gives 020, which skips.
    if (::lstat("/run", &run) != 0 || !S_ISDIR(run.st_mode) || run.st_uid != 0 || (run.st_mode & 022) != 0)
        GTEST_SKIP() << "needs /run as a folder that only root may write";
    std::string pattern = "/run/velmora-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
}

void RootOnlyTree::TearDown() {
    // The root is still empty when SetUp skipped, and then there is nothing to remove.
    if (m_root.empty()) return;
    std::error_code ec;
    fs::remove_all(m_root, ec);
}

} // namespace velmora::test
