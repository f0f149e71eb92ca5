/*
 * Runs the two Trash movers, FolderTrash and SystemTrash, on real files in a throw-away tree and
 * checks where an item lands, under what name, and that a failed move leaves it where it stood.
 * Most tests go through moveToTrash, which reads the item's identity and mark just before the
 * move; the tests that swap files call trash() themselves, so that what was planned and what is
 * there can differ. Those run once for each mover through the Mover parameter. Checks across
 * devices need OtherVolumeFolder and are skipped where it finds no second file system.
 */
#include "Platform/DurableStep.h"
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
#include <memory>
#include <chrono>
#include <regex>
#include <thread>

namespace velmora {
namespace {

using test::ThrowawayTree;
namespace fs = std::filesystem;

// A throw-away folder on another file system than the tree, or nothing.
class OtherVolumeFolder {
public:
    // mkdtemp writes the real name over the X's, so pattern is the folder's path afterwards. The
    // folder is kept only when its st_dev differs from that of `near`; otherwise it is removed
    // again and path() stays empty, which callers take as the sign to skip.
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
        // The error_code overload, because an exception must not leave a destructor.
        std::error_code ec;
        if (!m_path.empty()) fs::remove_all(m_path, ec);
    }
    [[nodiscard]] const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// Trashes `path` as the engine does, expecting the item that is there now.
std::string moveToTrash(const Trashing& mover, const std::string& path) {
    // With nothing at `path` the mover gets an empty identity and mark, so the answer is the
    // mover's and no empty optional is dereferenced here.
    const auto info = fileInfo(path);
    return mover.trash(path, info ? info->identity : FileIdentity{}, info ? markOf(*info) : EntryMark{}).path;
}

class TrashMovers : public ThrowawayTree {};

TEST_F(TrashMovers, FolderTrashNamesEachItemByAFreshUuid) {
    fs::create_directory(path("Trash"));
    const FolderTrash trash(path("Trash"));
    const std::string a = write("one/report.pdf", "a");
    const std::string b = write("two/report.pdf", "b");
    // Read before the move, while the path still exists. A rename keeps device and inode, whereas
    // a copy would be a new inode.
    const auto idA = fileInfo(a)->identity;

    const std::string movedA = moveToTrash(trash, a);
    const std::string movedB = moveToTrash(trash, b);
    EXPECT_NE(movedA, movedB);
    // An upper-case version 4 UUID, whose third group opens with 4, then a hyphen and the whole
    // original name.
    const std::regex form(R"([0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[0-9A-F]{4}-[0-9A-F]{12}-report\.pdf)");
    EXPECT_TRUE(std::regex_match(lastPathComponent(movedA), form)) << movedA;
    EXPECT_EQ(parentPath(movedA), path("Trash"));
    EXPECT_FALSE(fs::exists(a));
    EXPECT_EQ(fileInfo(movedA)->identity, idA) << "moved, not copied";
    EXPECT_EQ(test::readWholeFile(movedB), "b");
}

TEST_F(TrashMovers, FolderTrashFollowsARootThatIsALinkAndAnswersTheRealFolder) {
    fs::create_directory(path("real-trash"));
    fs::create_directory_symlink(path("real-trash"), path("Trash"));
    const std::string item = write("Downloads/report.pdf", "r");
    const auto identity = fileInfo(item)->identity;

    const std::string moved = moveToTrash(FolderTrash(path("Trash")), item);
    EXPECT_EQ(parentPath(moved), path("real-trash")) << "a path the engine can later open without following links";
    EXPECT_FALSE(fs::exists(item));
    ASSERT_TRUE(fileInfo(moved));
    EXPECT_EQ(fileInfo(moved)->identity, identity);
}

TEST_F(TrashMovers, FolderTrashFailsWithoutMovingAnything) {
    const std::string item = write("Downloads/item", "x");
    try {
        (void)moveToTrash(FolderTrash(path("no-such-trash")), item);
        ADD_FAILURE() << "a missing root must fail";
    } catch (const SafetyError& error) {
        // The missing root comes back as a SafetyError naming the Trash, not as a bare platform
        // error.
        EXPECT_EQ(error, SafetyError::system("koš"));
    }
    EXPECT_TRUE(fs::exists(item));

    // A rename cannot cross file systems, so this shows that the mover fails instead of copying
    // and deleting. It stands last because the skip ends the test, and the missing root has been
    // checked by then.
    const OtherVolumeFolder other(m_root);
    if (other.path().empty()) GTEST_SKIP() << "no second file system for the cross-device case";
    EXPECT_THROW((void)moveToTrash(FolderTrash(other.path()), item), SafetyError);
    EXPECT_TRUE(fs::exists(item));
    EXPECT_TRUE(fs::is_empty(other.path()));
}

struct LongName {
    const char* rule;
    std::string name;
    // Whether the UUID still fits in front of the name within kMaxNameLength.
    bool carriesTheUuid;
};

// Letters repeated until the name has `bytes` bytes, with an extension.
std::string nameOf(std::size_t bytes, std::string_view letter = "a") {
    // The first loop adds whole letters while four bytes stay free for ".pdf"; the second fills
    // what is left with single bytes, so a longer letter is never cut. Nine bytes of "č" give
    // "čča.pdf": 2 + 2 + 1 + 4.
    std::string name;
    while (name.size() + letter.size() + 4 <= bytes) name += letter;
    while (name.size() + 4 < bytes) name += "a";
    return name + ".pdf";
}

void PrintTo(const LongName& c, std::ostream* out) { *out << c.rule; }

class FolderTrashNames : public ThrowawayTree, public ::testing::WithParamInterface<LongName> {};

TEST_P(FolderTrashNames, EveryNameThatFitsCanBeTrashedTwice) {
    const LongName& c = GetParam();
    ASSERT_LE(c.name.size(), kMaxNameLength);
    fs::create_directory(path("Trash"));
    const FolderTrash trash(path("Trash"));
    const std::string a = write("one/" + c.name, "a");
    const std::string b = write("two/" + c.name, "b");
    const std::string movedA = moveToTrash(trash, a);
    // The second file has the same name, so a mover that kept the plain name for both would
    // collide here.
    const std::string movedB = moveToTrash(trash, b);

    EXPECT_NE(movedA, movedB);
    for (const std::string& moved : {movedA, movedB}) {
        EXPECT_EQ(parentPath(moved), path("Trash"));
        EXPECT_LE(lastPathComponent(moved).size(), kMaxNameLength);
        if (c.carriesTheUuid) {
            EXPECT_TRUE(lastPathComponent(moved).ends_with("-" + c.name)) << moved;
        }
    }
    if (!c.carriesTheUuid) {
        // Only the first file is sure of its plain name. The second must merely differ from it and
        // stay within the limit, as checked above.
        EXPECT_EQ(lastPathComponent(movedA), c.name) << "too long for the UUID: the name itself";
    }
    EXPECT_EQ(test::readWholeFile(movedA), "a");
    EXPECT_EQ(test::readWholeFile(movedB), "b");
    EXPECT_FALSE(fs::exists(a) || fs::exists(b));
}

// The UUID takes 36 bytes and its hyphen one, so a name of kMaxNameLength - 37 bytes is the
// longest that can carry it, and one byte more loses it. The last case brings two-byte letters to
// the limit, where shortening by bytes could split one.
INSTANTIATE_TEST_SUITE_P(
    Lengths, FolderTrashNames,
    ::testing::Values(LongName{"roomForTheUuid", nameOf(kMaxNameLength - 37), true},
                      LongName{"oneByteTooLongForTheUuid", nameOf(kMaxNameLength - 36), false},
                      LongName{"theLongestName", nameOf(kMaxNameLength), false},
                      LongName{"longNameOfTwoByteLetters", nameOf(kMaxNameLength - 1, "č"), false}),
    [](const ::testing::TestParamInfo<LongName>& info) { return std::string(info.param.rule); });

// Covers a link in two places on the way to the item: the folder that holds it, then a folder
// higher up.
TEST_F(TrashMovers, FolderTrashMovesOnlyFromTheFolderItOpened) {
    fs::create_directory(path("Trash"));
    const std::string item = write("Downloads/item", "x");
    const std::string outside = write("Outside/item", "outside");
    fs::create_directory_symlink(path("Outside"), path("Alias"));
    EXPECT_THROW((void)moveToTrash(FolderTrash(path("Trash")), path("Alias/item")), SafetyError)
        << "the item's folder is a link";

    fs::create_directories(path("Deep/Inner"));
    // Inner is a real folder and only Higher above it is a link. A check of the last folder alone
    // would pass here, so the whole way has to be checked.
    fs::rename(path("Outside/item"), path("Deep/Inner/item"));
    fs::create_directory_symlink(path("Deep"), path("Higher"));
    try {
        (void)moveToTrash(FolderTrash(path("Trash")), path("Higher/Inner/item"));
        ADD_FAILURE() << "a folder higher up that is a link must fail";
    } catch (const SafetyError& error) {
        EXPECT_EQ(error, SafetyError::changedSincePlan());
    }
    EXPECT_TRUE(fs::is_empty(path("Trash")));
    EXPECT_EQ(test::readWholeFile(path("Deep/Inner/item")), "outside");
    EXPECT_EQ(test::readWholeFile(item), "x");
}

// An entry put in the item's place at the last instant, after every check.
struct Mover {
    const char* rule;
    // A function rather than a finished mover, because the parameter list is built before the test
    // has a tree and so a Trash folder to name.
    std::shared_ptr<const Trashing> (*make)(const std::string& trashFolder);
};

void PrintTo(const Mover& c, std::ostream* out) { *out << c.rule; }

class SwappedBeforeTheRename : public ThrowawayTree, public ::testing::WithParamInterface<Mover> {
protected:
    void TearDown() override {
        // The hook outlives the test body, and the lambda set there refers to its locals; left in
        // place, it would run in a later test with references to variables that are gone.
        setDurableStepAheadHook({});
        ThrowawayTree::TearDown();
    }
};

TEST_P(SwappedBeforeTheRename, TheImpostorGoesBackAndTheMoveFails) {
    fs::create_directory(path("Trash"));
    const auto mover = GetParam().make(path("Trash"));
    const std::string item = write("Downloads/report.pdf", "planned");
    const FileIdentity planned = fileInfo(item)->identity;
    bool swapped = false;
    setDurableStepAheadHook([&] {
        // std::exchange returns the old value, so only the first call swaps. A second swap would
        // rename the impostor over aside.pdf and destroy the planned file.
        if (std::exchange(swapped, true)) return;
        fs::rename(item, path("Downloads/aside.pdf"));
        std::ofstream(item) << "impostor";
    });
    // The mark is read as an argument, before trash() starts, so it belongs to the planned file;
    // the hook swaps the files only once the mover is at work.
    try {
        (void)mover->trash(item, planned, markOf(*fileInfo(item)));
        ADD_FAILURE() << "the impostor was trashed";
    } catch (const SafetyError& error) {
        EXPECT_EQ(error, SafetyError::changedSincePlan());
    }
    // Shows that the hook did run, so the refusal answers the swap and not something earlier.
    EXPECT_TRUE(swapped);
    EXPECT_EQ(test::readWholeFile(item), "impostor") << "put back where it stood";
    EXPECT_EQ(fileInfo(path("Downloads/aside.pdf"))->identity, planned);
    EXPECT_TRUE(fs::is_empty(path("Trash")));
}

// The return types are spelled out because each lambda must convert to the pointer type of
// Mover::make, and make_shared alone would give a pointer to the concrete mover.
const auto kMovers = ::testing::Values(
    Mover{"folderTrash",
          [](const std::string& t) -> std::shared_ptr<const Trashing> { return std::make_shared<FolderTrash>(t); }},
    Mover{"systemTrash",
          [](const std::string& t) -> std::shared_ptr<const Trashing> { return std::make_shared<SystemTrash>(t); }});

// GoogleTest builds test names from this, so a rule may hold only letters, digits and underscores.
std::string moverName(const ::testing::TestParamInfo<Mover>& info) { return info.param.rule; }

INSTANTIATE_TEST_SUITE_P(Movers, SwappedBeforeTheRename, kMovers, moverName);

// A file system hands a freed inode to the next file it makes, so another
// file can stand at the item's name with its device and inode; its mark
// tells it apart. Here another file takes the name, and the mover is given
// its identity with the item's mark, as the engine's plan would give it.
class MarkOfTheItem : public ThrowawayTree, public ::testing::WithParamInterface<Mover> {};

TEST_P(MarkOfTheItem, AnEntryWithThePlannedIdentityAndAnotherMarkStays) {
    fs::create_directory(path("Trash"));
    const auto mover = GetParam().make(path("Trash"));
    const std::string item = write("Downloads/zpráva.pdf", "planned");
    const EntryMark planned = markOf(*fileInfo(item));
    std::string other;
    // Files made at once can share the tick of the clock that dates births.
    for (int attempt = 0; attempt < 1000 && (other.empty() || markOf(*fileInfo(other)) == planned); ++attempt) {
        // Lets the clock move on before each try. After 1000 tries the loop gives up, and the
        // assertion below reports it instead of the test hanging.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        other = write("Documents/zpráva.pdf", "a newcomer");
    }
    ASSERT_NE(markOf(*fileInfo(other)), planned) << "the file system gives every file the same mark";
    fs::remove(item);
    fs::rename(other, item);

    // The identity is read afresh from the newcomer, so it matches what stands at the path; only
    // the mark, taken from the removed item, can give the newcomer away.
    try {
        (void)mover->trash(item, fileInfo(item)->identity, planned);
        ADD_FAILURE() << "the newcomer was trashed";
    } catch (const SafetyError& error) {
        EXPECT_EQ(error, SafetyError::changedSincePlan());
    }
    EXPECT_EQ(test::readWholeFile(item), "a newcomer") << "it stays where it stood";
    EXPECT_TRUE(fs::is_empty(path("Trash")));
}

INSTANTIATE_TEST_SUITE_P(Movers, MarkOfTheItem, kMovers, moverName);

struct NameCase {
    const char* name;
    // 1 asks for the name as it is; from 2 on the number is worked into it.
    int n;
    const char* expected;
};

// The number goes before the last extension only, so a.tar.gz becomes "a.tar 2.gz". A leading dot
// starts no extension and a trailing dot has none after it, so ".hidden" and "dot." take the
// number at the end.
TEST(TrashCandidateName, KeepsTheExtension) {
    const NameCase cases[] = {
        {"report.pdf", 1, "report.pdf"},     {"report.pdf", 2, "report 2.pdf"},
        {"archive", 3, "archive 3"},         {"a.tar.gz", 2, "a.tar 2.gz"},
        {".hidden", 2, ".hidden 2"},         {"dot.", 2, "dot. 2"},
        {"Čeština.txt", 2, "Čeština 2.txt"},
    };
    for (const NameCase& c : cases) EXPECT_EQ(trashCandidateName(c.name, c.n), c.expected) << c.name << " " << c.n;
}

TEST(TrashCandidateName, NeverGrowsPastTheLongestName) {
    const std::string longest(kMaxNameLength, 'a');
    const std::string letters = [] {
        std::string text;
        while (text.size() + 2 <= kMaxNameLength - 4) text += "č";
        return text + ".txt";
    }();
    // Exactly kMaxNameLength bytes, nearly all of them extension: cutting the part before the dot
    // cannot make room, so for this name only the length and the number are checked.
    const std::string longExtension = "a." + std::string(kMaxNameLength - 2, 'e');
    for (const std::string& name : {longest, letters, longExtension}) {
        // Each number needs a different amount of room: with its space, 2 takes two bytes, 10
        // takes three and 10000 takes six.
        for (const int n : {2, 10, 10'000}) {
            const std::string candidate = trashCandidateName(name, n);
            EXPECT_LE(candidate.size(), kMaxNameLength) << n;
            EXPECT_NE(candidate.find(" " + std::to_string(n)), std::string::npos) << "the number stays: " << candidate;
        }
    }
    EXPECT_TRUE(trashCandidateName(letters, 2).ends_with(" 2.txt")) << "the extension stays where it fits";
    const std::string cut = trashCandidateName(letters, 2);
    // " 2.txt" is six bytes, and everything before it is two-byte letters, so an odd length would
    // mean one was cut in half.
    EXPECT_EQ(cut.substr(0, cut.size() - 6).size() % 2, 0u) << "never half a letter";
}

TEST_F(TrashMovers, SystemTrashTakesTheNextFreeNameAndCreatesAPrivateTrash) {
    const std::string trashFolder = path("home/.Trash");
    // Only the parent is made; the Trash itself is left for the mover to create on the first move.
    fs::create_directories(path("home"));
    const SystemTrash trash(trashFolder);

    const std::string first = moveToTrash(trash, write("a/film.mkv", "1"));
    EXPECT_EQ(first, trashFolder + "/film.mkv");
    struct stat st {};
    ASSERT_EQ(::stat(trashFolder.c_str(), &st), 0);
    // The mask keeps the set-id and sticky bits besides the permissions, so the mode must be
    // exactly 0700, with nothing for group or others.
    EXPECT_EQ(st.st_mode & 07777, 0700u) << "created private";

    EXPECT_EQ(moveToTrash(trash, write("b/film.mkv", "2")), trashFolder + "/film 2.mkv");
    EXPECT_EQ(moveToTrash(trash, write("c/film.mkv", "3")), trashFolder + "/film 3.mkv");
    EXPECT_EQ(test::readWholeFile(trashFolder + "/film.mkv"), "1") << "nothing replaced";

    fs::create_directory(path("d"));
    // The target lies outside the tree, so a mover that followed the link would act on a file that
    // is not the test's.
    fs::create_symlink("/etc/passwd", path("d/link"));
    const std::string link = moveToTrash(trash, path("d/link"));
    EXPECT_TRUE(fileInfo(link)->isSymlink) << "a link moves as the link";
}

TEST_F(TrashMovers, SystemTrashRefusesLinksOnTheWayAndOtherDevices) {
    const std::string trashFolder = path("home/.Trash");
    fs::create_directories(path("elsewhere"));
    fs::create_directories(path("home"));
    fs::create_directory_symlink(path("elsewhere"), trashFolder);
    const std::string item = write("Downloads/item", "x");
    EXPECT_THROW((void)moveToTrash(SystemTrash(trashFolder), item), std::system_error) << "a Trash that is a link";
    EXPECT_TRUE(fs::exists(item));
    EXPECT_TRUE(fs::is_empty(path("elsewhere")));

    // Removes the link, not the folder behind it. The Trash path is free again, which leaves Alias
    // as the only link on the way in the next check.
    fs::remove(trashFolder);
    fs::create_directory_symlink(path("Downloads"), path("Alias"));
    try {
        (void)moveToTrash(SystemTrash(trashFolder), path("Alias/item"));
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
        (void)moveToTrash(SystemTrash(trashFolder), far);
        ADD_FAILURE() << "never copied across devices";
    } catch (const std::system_error& error) {
        // FolderTrash answers this case with a SafetyError; here the platform's code must stay
        // readable, as asSafetyError words EXDEV as a target on another disk.
        EXPECT_EQ(error.code().value(), EXDEV);
    }
    EXPECT_TRUE(fs::exists(far));
}

} // namespace
} // namespace velmora
