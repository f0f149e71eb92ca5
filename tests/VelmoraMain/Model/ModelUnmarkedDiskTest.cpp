// A home on a disk that keeps no mark of its entries (here ramfs, mounted
// for the test): every rescan finds its junk, but offers none of it as
// ready to go. Nothing there is preselected or counted as space to free,
// and a finding the user ticks anyway is refused when planned, saying why.
#include "Model/Model.h"
#include "Safety/Fixture.h"
#include "Safety/Refusal.h"
#include "Support/ThrowawayTree.h"
#include "VelmoraMain/Doubles/TestFacilities.h"
#include "VelmoraMain/Doubles/WaitFor.h"

#include <sys/mount.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace velmora {
namespace {

namespace fs = std::filesystem;

class HomeOnAnUnmarkedDisk : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::runningAsRoot()) GTEST_SKIP() << "mounting ramfs needs root";
        std::string pattern = fs::temp_directory_path() / "velmora-ramfs-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_mount = fs::canonical(pattern);
        // Every thread of the test must see the disk, so it is mounted where
        // all of them look and taken away again in TearDown.
        ASSERT_EQ(::mount("ramfs", m_mount.c_str(), "ramfs", 0, nullptr), 0) << std::strerror(errno);
        m_mounted = true;
        if (const char* tmp = std::getenv("TMPDIR")) m_tmpdir = tmp;
        ::setenv("TMPDIR", m_mount.c_str(), 1);
        m_fixture = std::make_shared<Fixture>();
        m_fixture->write("Library/Caches/org.other.tool/cache.db", std::string(40'000, 'c'));
        m_model = std::make_unique<Model>(m_fixture, m_doubles.facilities());
    }

    void TearDown() override {
        m_model.reset();
        m_fixture.reset();
        if (m_tmpdir) ::setenv("TMPDIR", m_tmpdir->c_str(), 1);
        else ::unsetenv("TMPDIR");
        if (m_mounted) (void)::umount2(m_mount.c_str(), MNT_DETACH);
        if (!m_mount.empty()) fs::remove(m_mount);
    }

    [[nodiscard]] std::string cachePath() const { return m_fixture->path("Library/Caches/org.other.tool"); }

    fs::path m_mount;
    bool m_mounted = false;
    std::optional<std::string> m_tmpdir;
    std::shared_ptr<Fixture> m_fixture;
    test::TestFacilities m_doubles;
    std::unique_ptr<Model> m_model;
};

TEST_F(HomeOnAnUnmarkedDisk, ARescanNeitherPreselectsNorCountsWhatCannotBeSetAside) {
    for (int scan = 1; scan <= 2; ++scan) {
        test::waitFor(m_model->scan());
        ASSERT_TRUE(std::ranges::any_of(m_model->findings(),
                                        [&](const Finding& found) { return found.path == cachePath(); }))
            << "scan " << scan << ": the junk is still found";
        EXPECT_TRUE(m_model->selected().empty()) << "scan " << scan << ": nothing preselected";
        EXPECT_FALSE(m_model->selectablePaths().contains(cachePath())) << "scan " << scan;
        EXPECT_EQ(m_model->reclaimable(), 0) << "scan " << scan << ": nothing counted as space to free";
    }

    m_model->setSelected({cachePath()});
    test::waitFor(m_model->prepareClean());
    ASSERT_TRUE(m_model->plan().has_value());
    EXPECT_TRUE(m_model->plan()->items.empty()) << "the dialog promises nothing";
    ASSERT_EQ(m_model->plan()->refused.size(), 1u);
    EXPECT_EQ(m_model->plan()->refused[0].refusal, Refusal::unrecognisable());
    EXPECT_TRUE(fs::exists(cachePath() + "/cache.db"));
}

} // namespace
} // namespace velmora
