/*
 * Exercises the JSON list of excluded paths that Exclusions keeps as exclusions.json in a data
 * folder. store() builds a new object for each call, so the checks rest on what is on disk rather
 * than on one object's memory. The tests go from plain saving and loading to damaged content,
 * expected as DamagedFile, and to file system failures, expected as std::system_error. Several of
 * them also compare the bytes on disk afterwards, because a failed load or save must leave the
 * list as it was.
 */
#include "Safety/Exclusions.h"

#include "Support/DamagedFile.h"
#include "Support/Error.h"
#include "Support/ThrowawayTree.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::readWholeFile;

class ExclusionsTest : public test::ThrowawayTree {
protected:
    Exclusions store() const { return Exclusions(path("Velmora")); }
};

TEST_F(ExclusionsTest, MissingFileIsAnEmptyList) {
    EXPECT_TRUE(store().load().empty());
    EXPECT_FALSE(fs::exists(path("Velmora"))) << "loading creates nothing";
}

// Six paths go in and four come out. The second b is an exact duplicate, and the composed Café
// equals the decomposed one listed before it, so the earlier spelling stays byte for byte. A sorts
// first because its byte 0x41 is below the C at 0x43 and the a at 0x61.
TEST_F(ExclusionsTest, SavesUniqueSortedCompactAndEscaped) {
    const std::string nfd = "/Users/ann/Cafe\xCC\x81";
    const std::string nfc = "/Users/ann/Caf\xC3\xA9";
    store().save({"/Users/ann/b", "/Users/ann/a", nfd, "/Users/ann/b", nfc, "/Users/ann/A"});
    EXPECT_EQ(readWholeFile(store().path),
              "[\"\\/Users\\/ann\\/A\",\"\\/Users\\/ann\\/Cafe\xCC\x81\",\"\\/Users\\/ann\\/a\",\"\\/Users\\/ann\\/b\"]")
        << "upper case first, NFC order, the first of two equivalent forms kept as given";
    EXPECT_EQ(store().load(), (std::vector<std::string>{"/Users/ann/A", nfd, "/Users/ann/a", "/Users/ann/b"}));

    store().save({});
    EXPECT_EQ(readWholeFile(store().path), "[]");
    EXPECT_TRUE(store().load().empty());
}

// Unlike saving, loading neither sorts nor drops duplicates: /z/y comes back twice and ahead of
// /a. Blanks between the elements and escaped slashes are both accepted.
TEST_F(ExclusionsTest, LoadsAnyArrayOfStringsInFileOrder) {
    write("Velmora/exclusions.json", "[\n  \"/z/y\",\n  \"\\/a\"  ,\"/z/y\"\n]\n");
    EXPECT_EQ(store().load(), (std::vector<std::string>{"/z/y", "/a", "/z/y"}));
}

TEST_F(ExclusionsTest, RefusesWhatIsNoArrayOfStrings) {
    for (const char* bad : {"{\"a\":\"/x\"}", "[\"/x\", 3]", "[\"/x\"", "", "\"/x\"", "[\"\xFF\"]"}) {
        write("Velmora/exclusions.json", bad);
        EXPECT_THROW((void)store().load(), DamagedFile) << bad;
    }
    // The name must be free before a folder can take it.
    fs::remove(path("Velmora/exclusions.json"));
    fs::create_directory(path("Velmora/exclusions.json"));
    EXPECT_THROW((void)store().load(), std::system_error) << "a folder in its place";
}

// A list that cannot be used is named by its path, and what is wrong with it
// is said in Czech; the file itself is left as it is.
struct DamageCase {
    // Becomes the end of the test's name through the generator below, so it must be unique and
    // hold only letters, digits and underscores.
    const char* rule;
    std::string bytes;
    // The part of the Czech sentence after the colon; the test adds its beginning and the full
    // stop.
    const char* problem;
};

// GoogleTest finds this by argument-dependent lookup and shows the rule instead of the struct's
// raw bytes.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.rule; }

// Adds only the parameter interface, since ThrowawayTree already brings the test base;
// TestWithParam would bring a second one.
class DamagedList : public test::ThrowawayTree, public ::testing::WithParamInterface<DamageCase> {
protected:
    Exclusions store() const { return Exclusions(path("Velmora")); }
};

TEST_P(DamagedList, NamesTheFileAndWhatIsWrong) {
    write("Velmora/exclusions.json", GetParam().bytes);
    try {
        (void)store().load();
        ADD_FAILURE() << "loaded";
    } catch (const DamagedFile& damage) {
        EXPECT_EQ(damage.path(), store().path);
        EXPECT_EQ(userDescription(damage),
                  "Soubor " + store().path + " je poškozený: " + GetParam().problem + ".");
    } catch (const std::exception& other) {
        ADD_FAILURE() << userDescription(other);
    }
    EXPECT_EQ(readWholeFile(store().path), GetParam().bytes) << "left as it is";
}

// Items are counted from one: in ["/x", 3] the number has index 1 and is reported as item 2. Valid
// JSON of the wrong shape gets another message than text that is no JSON, and blanks alone count
// as empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedList,
    ::testing::Values(DamageCase{"cutOff", "[\"/x\", \"/y", "končí uprostřed, chybí mu konec"},
                      DamageCase{"cutOffAfterAComma", "[\"/x\",\n", "končí uprostřed, chybí mu konec"},
                      DamageCase{"empty", "", "je prázdný"},
                      DamageCase{"onlyBlanks", " \n\t", "je prázdný"},
                      DamageCase{"notJson", "/Users/ann/Downloads\n", "není to platný JSON"},
                      DamageCase{"invalidUtf8", "[\"/x\xFF\"]", "není to platný JSON"},
                      DamageCase{"anObject", "{\"a\":\"/x\"}", "není v něm seznam cest"},
                      DamageCase{"aLoneText", "\"/x\"", "není v něm seznam cest"},
                      DamageCase{"aNumberAmongPaths", "[\"/x\", 3]", "položka č. 2 není cesta"}),
    [](const auto& info) { return std::string(info.param.rule); });

TEST_F(ExclusionsTest, AFileThatCannotBeReadIsNoDamage) {
    fs::create_directory(path("Velmora"));
    fs::create_directory(path("Velmora/exclusions.json"));
    try {
        (void)store().load();
        ADD_FAILURE() << "loaded";
    } catch (const DamagedFile&) {
        ADD_FAILURE() << "a folder in its place is not damaged content";
    } catch (const std::system_error& error) {
        // Searching backwards from position 0 can match only at the start, so this tests a prefix;
        // the rest of the message is left open.
        EXPECT_EQ(userDescription(error).rfind("Čtení " + store().path + ": ", 0), 0u) << userDescription(error);
    }
}

// A damaged list is moved beside itself under a name that says so; a name
// already taken is never replaced, and nothing of the file is lost.
TEST_F(ExclusionsTest, SetAsideKeepsTheDamagedFileBesideUnderAFreeName) {
    write("Velmora/exclusions.json", "[\"/first\"");
    EXPECT_EQ(store().setAside("2026-12-18"), path("Velmora/exclusions.json.poškozený-2026-12-18"));
    EXPECT_EQ(readWholeFile(path("Velmora/exclusions.json.poškozený-2026-12-18")), "[\"/first\"");
    EXPECT_TRUE(store().load().empty()) << "a new list starts empty";

    // The date is the same as before, so the plain name is taken and the second list gets the
    // suffix -2.
    write("Velmora/exclusions.json", "{}");
    EXPECT_EQ(store().setAside("2026-12-18"), path("Velmora/exclusions.json.poškozený-2026-12-18-2"));
    EXPECT_EQ(readWholeFile(path("Velmora/exclusions.json.poškozený-2026-12-18")), "[\"/first\"");
    EXPECT_EQ(readWholeFile(path("Velmora/exclusions.json.poškozený-2026-12-18-2")), "{}");

    // Both earlier lists were moved away and no new one was written.
    EXPECT_THROW((void)store().setAside("2026-12-18"), std::system_error) << "no file to set aside";
}

TEST_F(ExclusionsTest, FailedSaveKeepsTheOldFile) {
    store().save({"/old"});
    const std::string before = readWholeFile(store().path);
    // The byte 0xFF never occurs in UTF-8, so this list must be refused before the old one is
    // replaced.
    EXPECT_THROW(store().save({"/bad\xFF"}), std::system_error);
    EXPECT_EQ(readWholeFile(store().path), before);

    // Permission bits do not stop root, so the refused write is tried as nobody; a run without
    // root skips this part.
    if (test::runningAsRoot()) {
        const int status = test::runAsNobody([&] {
            try {
                Exclusions(path("Velmora")).save({"/new"});
            } catch (const std::system_error&) {
                return 0;
            }
            return 1;
        });
        EXPECT_EQ(status, 0) << "the folder is not writable by nobody";
        EXPECT_EQ(readWholeFile(store().path), before);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(path("Velmora")), fs::directory_iterator()), 1)
        << "no temporary file left behind";
}

TEST_F(ExclusionsTest, SaveCreatesTheDataFolder) {
    Exclusions deep(path("a/b/Velmora"));
    deep.save({"/x"});
    EXPECT_EQ(deep.load(), std::vector<std::string>{"/x"});
    // A plain file now stands where the data folder would have to be made.
    write("blocker");
    EXPECT_THROW(Exclusions(path("blocker")).save({"/x"}), std::system_error);
}

} // namespace
} // namespace velmora
