// Full Disk Access: granted where no privacy database exists (Linux has
// none), and where one exists only when it opens for reading.
#include "Platform/FullDiskAccess.h"
#include "Support/ThrowawayTree.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace velmora {
namespace {

namespace fs = std::filesystem;

class FullDiskAccess : public test::ThrowawayTree {};

TEST_F(FullDiskAccess, IsGrantedWithoutAPrivacyDatabaseAndWithOneThatOpens) {
    fs::create_directories(m_root / "home");
    EXPECT_TRUE(hasFullDiskAccess(path("home")));
    write("home/Library/Application Support/com.apple.TCC/TCC.db", "SQLite format 3");
    EXPECT_TRUE(hasFullDiskAccess(path("home")));
}

TEST_F(FullDiskAccess, IsRefusedWhenTheDatabaseExistsButMayNotBeOpened) {
    if (!test::runningAsRoot()) GTEST_SKIP() << "needs root to drop to another user";
    const std::string database = write("home/Library/Application Support/com.apple.TCC/TCC.db", "SQLite format 3");
    // Every folder down to the database may be passed; only the file itself is closed.
    for (fs::path folder = fs::path(database).parent_path();; folder = folder.parent_path()) {
        ::chmod(folder.c_str(), 0755);
        if (folder == m_root) break;
    }
    ::chmod(database.c_str(), 0600);
    const std::string home = path("home");
    EXPECT_EQ(test::runAsNobody([&] { return hasFullDiskAccess(home) ? 1 : 0; }), 0);
    fs::remove(database);
    EXPECT_EQ(test::runAsNobody([&] { return hasFullDiskAccess(home) ? 1 : 0; }), 1);
}

} // namespace
} // namespace velmora
