#include "Safety/Exclusions.h"

#include "Support/CaseCoding.h"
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

TEST_F(ExclusionsTest, LoadsAnyArrayOfStringsInFileOrder) {
    write("Velmora/exclusions.json", "[\n  \"/z/y\",\n  \"\\/a\"  ,\"/z/y\"\n]\n");
    EXPECT_EQ(store().load(), (std::vector<std::string>{"/z/y", "/a", "/z/y"}));
}

TEST_F(ExclusionsTest, RefusesWhatIsNoArrayOfStrings) {
    for (const char* bad : {"{\"a\":\"/x\"}", "[\"/x\", 3]", "[\"/x\"", "", "\"/x\"", "[\"\xFF\"]"}) {
        write("Velmora/exclusions.json", bad);
        EXPECT_THROW((void)store().load(), DecodingError) << bad;
    }
    fs::remove(path("Velmora/exclusions.json"));
    fs::create_directory(path("Velmora/exclusions.json"));
    EXPECT_THROW((void)store().load(), std::system_error) << "a folder in its place";
}

// What the launch banner says of a list it cannot use is Czech, the path as it is.
TEST_F(ExclusionsTest, WhyAListCannotBeReadIsSaidInCzech) {
    const auto sentence = [this] {
        try {
            (void)store().load();
        } catch (const std::exception& error) {
            return userDescription(error);
        }
        return std::string("read");
    };
    write("Velmora/exclusions.json", "[\"/x\"");
    EXPECT_EQ(sentence(), "Data nelze načíst, protože nemají správný formát.") << "cut off";
    write("Velmora/exclusions.json", "{\"a\":\"/x\"}");
    EXPECT_EQ(sentence(), "Data nelze načíst, protože nemají správný formát.") << "no array";
    fs::remove(path("Velmora/exclusions.json"));
    fs::create_directory(path("Velmora/exclusions.json"));
    EXPECT_EQ(sentence().rfind("Čtení " + store().path + ": ", 0), 0u) << sentence();
}

TEST_F(ExclusionsTest, FailedSaveKeepsTheOldFile) {
    store().save({"/old"});
    const std::string before = readWholeFile(store().path);
    EXPECT_THROW(store().save({"/bad\xFF"}), std::system_error);
    EXPECT_EQ(readWholeFile(store().path), before);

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
    write("blocker");
    EXPECT_THROW(Exclusions(path("blocker")).save({"/x"}), std::system_error);
}

} // namespace
} // namespace velmora
