#include "Platform/UserTrash.h"
#include "Platform/FileInfo.h"
#include "Safety/FolderTrash.h"
#include "Safety/SafetyError.h"
#include "Safety/SystemTrash.h"
#include "Support/PathText.h"
#include "Support/ThrowawayTree.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

namespace velmora {
namespace {

using test::ThrowawayTree;
namespace fs = std::filesystem;

// A throw-away folder on another file system than the tree, or nothing.
class OtherVolumeFolder {
public:
    OtherVolumeFolder(const fs::path& near) {
        std::string pattern = "/dev/shm/velmora-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) return;
        struct stat a {}, b {};
        if (::stat(pattern.c_str(), &a) == 0 && ::stat(near.c_str(), &b) == 0 && a.st_dev != b.st_dev)
            m_path = pattern;
        else
            fs::remove_all(pattern);
    }
    ~OtherVolumeFolder() {
        std::error_code ec;
        if (!m_path.empty()) fs::remove_all(m_path, ec);
    }
    [[nodiscard]] const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

class TrashMovers : public ThrowawayTree {};

TEST_F(TrashMovers, FolderTrashNamesEachItemByAFreshUuid) {
    fs::create_directory(path("Trash"));
    const FolderTrash trash(path("Trash"));
    const std::string a = write("one/report.pdf", "a");
    const std::string b = write("two/report.pdf", "b");
    const auto idA = fileInfo(a)->identity;

    const std::string movedA = trash.trash(a);
    const std::string movedB = trash.trash(b);
    EXPECT_NE(movedA, movedB);
    const std::regex form(R"([0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[0-9A-F]{4}-[0-9A-F]{12}-report\.pdf)");
    EXPECT_TRUE(std::regex_match(lastPathComponent(movedA), form)) << movedA;
    EXPECT_EQ(parentPath(movedA), path("Trash"));
    EXPECT_FALSE(fs::exists(a));
    EXPECT_EQ(fileInfo(movedA)->identity, idA) << "moved, not copied";
    EXPECT_EQ(test::readWholeFile(movedB), "b");
}

TEST_F(TrashMovers, FolderTrashFailsWithoutMovingAnything) {
    const std::string item = write("Downloads/item", "x");
    try {
        (void)FolderTrash(path("no-such-trash")).trash(item);
        ADD_FAILURE() << "a missing root must fail";
    } catch (const SafetyError& error) {
        EXPECT_EQ(error, SafetyError::system("koš"));
    }
    EXPECT_TRUE(fs::exists(item));

    const OtherVolumeFolder other(m_root);
    if (other.path().empty()) GTEST_SKIP() << "no second file system for the cross-device case";
    EXPECT_THROW((void)FolderTrash(other.path()).trash(item), SafetyError);
    EXPECT_TRUE(fs::exists(item));
    EXPECT_TRUE(fs::is_empty(other.path()));
}

struct NameCase {
    const char* name;
    int n;
    const char* expected;
};

TEST(TrashCandidateName, KeepsTheExtension) {
    const NameCase cases[] = {
        {"report.pdf", 1, "report.pdf"},     {"report.pdf", 2, "report 2.pdf"},
        {"archive", 3, "archive 3"},         {"a.tar.gz", 2, "a.tar 2.gz"},
        {".hidden", 2, ".hidden 2"},         {"dot.", 2, "dot. 2"},
        {"Čeština.txt", 2, "Čeština 2.txt"},
    };
    for (const NameCase& c : cases) EXPECT_EQ(trashCandidateName(c.name, c.n), c.expected) << c.name << " " << c.n;
}

TEST_F(TrashMovers, SystemTrashTakesTheNextFreeNameAndCreatesAPrivateTrash) {
    const std::string trashFolder = path("home/.Trash");
    fs::create_directories(path("home"));
    const SystemTrash trash(trashFolder);

    const std::string first = trash.trash(write("a/film.mkv", "1"));
    EXPECT_EQ(first, trashFolder + "/film.mkv");
    struct stat st {};
    ASSERT_EQ(::stat(trashFolder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u) << "created private";

    EXPECT_EQ(trash.trash(write("b/film.mkv", "2")), trashFolder + "/film 2.mkv");
    EXPECT_EQ(trash.trash(write("c/film.mkv", "3")), trashFolder + "/film 3.mkv");
    EXPECT_EQ(test::readWholeFile(trashFolder + "/film.mkv"), "1") << "nothing replaced";

    fs::create_directory(path("d"));
    fs::create_symlink("/etc/passwd", path("d/link"));
    const std::string link = trash.trash(path("d/link"));
    EXPECT_TRUE(fileInfo(link)->isSymlink) << "a link moves as the link";
}

TEST_F(TrashMovers, SystemTrashRefusesLinksOnTheWayAndOtherDevices) {
    const std::string trashFolder = path("home/.Trash");
    fs::create_directories(path("elsewhere"));
    fs::create_directories(path("home"));
    fs::create_directory_symlink(path("elsewhere"), trashFolder);
    const std::string item = write("Downloads/item", "x");
    EXPECT_THROW((void)SystemTrash(trashFolder).trash(item), std::system_error) << "a Trash that is a link";
    EXPECT_TRUE(fs::exists(item));
    EXPECT_TRUE(fs::is_empty(path("elsewhere")));

    fs::remove(trashFolder);
    fs::create_directory_symlink(path("Downloads"), path("Alias"));
    try {
        (void)SystemTrash(trashFolder).trash(path("Alias/item"));
        ADD_FAILURE() << "a parent reached through a link must fail";
    } catch (const SafetyError& error) {
        EXPECT_EQ(error, SafetyError::changedSincePlan());
    } catch (const std::system_error&) {
        // The no-follow open of the link itself refuses it first: equally fine.
    }
    EXPECT_TRUE(fs::exists(item));

    const OtherVolumeFolder other(m_root);
    if (other.path().empty()) GTEST_SKIP() << "no second file system for the cross-device case";
    const std::string far = other.path() + "/far.txt";
    std::ofstream(far) << "far";
    try {
        (void)SystemTrash(trashFolder).trash(far);
        ADD_FAILURE() << "never copied across devices";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), EXDEV);
    }
    EXPECT_TRUE(fs::exists(far));
}

} // namespace
} // namespace velmora
