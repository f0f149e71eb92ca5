/*
 * Runs SystemDock and Dock::remove() against a preferences file in a ThrowawayTree and compares
 * the file before and after. A test writes the file, makes a store with dock(), removes the tiles
 * of Gone.app or saves lists, then reads the file back. What is not a removed tile must survive,
 * dates included, and a file that cannot be read or written back exactly must stay as it was. The
 * runner given to the store only records commands in m_runs, so no process is started and an empty
 * m_runs shows that no restart was asked for.
 */
#include "Apps/SystemDock.h"

#include "Apps/Dock.h"
#include "Support/ThrowawayTree.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Relative to the tree: write() takes it as it is, everything else goes through path(). Its "home"
// part is the home folder dock() hands to the store.
constexpr const char* kPreferences = "home/Library/Preferences/com.apple.dock.plist";

// persistent-apps: Gone (file URL), a spacer, Kept; recent-apps: Gone; and other settings of the Dock.
constexpr const char* kDockXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
	<key>autohide</key><true/>
	<key>tilesize</key><integer>48</integer>
	<key>magnification-scale</key><real>1.5</real>
	<key>lastShown</key><date>2024-05-01T10:00:00Z</date>
	<key>lastBounce</key><date>1999-12-31T23:59:59.123456789Z</date>
	<key>persistent-apps</key>
	<array>
		<dict>
			<key>GUID</key><integer>1001</integer>
			<key>tile-data</key>
			<dict>
				<key>bundle-identifier</key><string>com.example.gone</string>
				<key>file-data</key>
				<dict><key>_CFURLString</key><string>file:///Applications/Gone.app/</string></dict>
				<key>book</key><data>Ym9vaw==</data>
			</dict>
			<key>tile-type</key><string>file-tile</string>
		</dict>
		<dict><key>tile-data</key><dict/><key>tile-type</key><string>spacer-tile</string></dict>
		<dict>
			<key>tile-data</key>
			<dict>
				<key>bundle-identifier</key><string>com.example.kept</string>
				<key>file-data</key>
				<dict><key>_CFURLString</key><string>file:///Applications/Kept.app/</string></dict>
			</dict>
		</dict>
	</array>
	<key>recent-apps</key>
	<array>
		<dict>
			<key>tile-data</key>
			<dict>
				<key>file-data</key>
				<dict><key>_CFURLString</key><string>/Applications/Gone.app</string></dict>
			</dict>
		</dict>
	</array>
	<key>odd-list</key><array><dict/><string>not a tile</string></array>
	<key>not-a-list</key><string>x</string>
</dict>
</plist>
)";

class SystemDockFile : public test::ThrowawayTree {
protected:
    // The store's runner writes to this fixture's m_runs, so a store must not outlive its test.
    // The runner answers as killall does when no Dock is running, which a successful edit has to
    // tolerate.
    SystemDock dock() {
        return SystemDock(path("home"), [this](const std::string& executable, const std::vector<std::string>& arguments) {
            m_runs.push_back({executable, arguments});
            return RunResult{1, "No matching processes belonging to you were found"};
        });
    }

    // One entry per command in the order they ran: the executable, then its arguments.
    std::vector<std::pair<std::string, std::vector<std::string>>> m_runs;
};

TEST_F(SystemDockFile, RemovesTilesKeepsEverythingElseAndRestartsTheDock) {
    write(kPreferences, kDockXml);
    // Parsed before the edit, because the expected result is built from this copy.
    const auto before = readPropertyList(path(kPreferences));
    ASSERT_TRUE(before && before->dictionary());
    SystemDock store = dock();
    EXPECT_EQ(store.preferencesPath(), path(kPreferences));
    ASSERT_EQ(store.tiles("persistent-apps").size(), 3u);

    // The two tiles name the app differently: the one in persistent-apps by a file URL and an
    // identifier, the one in recent-apps by a plain path alone.
    EXPECT_EQ(Dock::remove("/Applications/Gone.app", "com.example.gone", store,
                           [](const std::string&) { return false; }),
              2);

    const auto after = readPropertyList(path(kPreferences));
    ASSERT_TRUE(after && after->dictionary());
    PlistDictionary expected = *before->dictionary();
    PlistValue::Array persistent = *expected.at("persistent-apps").array();
    // Gone is the first of the three tiles; the spacer and Kept stay in their order.
    persistent.erase(persistent.begin());
    expected["persistent-apps"] = PlistValue{persistent};
    // A list that loses its last tile stays in the file as an empty array; its key is not dropped.
    expected["recent-apps"] = PlistValue{PlistValue::Array{}};
    EXPECT_EQ(*after->dictionary(), expected);
    // Both lists changed, yet there is a single restart.
    EXPECT_EQ(m_runs, (decltype(m_runs){{"/usr/bin/killall", {"Dock"}}})) << "its failure is ignored";

    struct stat status {};
    ASSERT_EQ(::stat(path(kPreferences).c_str(), &status), 0);
    // The mask 0077 covers the permission bits of the group and of others, none of which may be
    // set.
    EXPECT_EQ(status.st_mode & 0077, 0u) << "the user's preferences stay the user's";
}

TEST_F(SystemDockFile, ABinaryFileKeepsEveryValueExactly) {
    // Written by another writer than ours, with a date kept to the microsecond.
    const std::string original = test::readWholeFile(VELMORA_TEST_DATA "/plist/valid/dock.bin.plist");
    write(kPreferences, original);
    const auto before = readPropertyList(path(kPreferences));
    ASSERT_TRUE(before && before->dictionary());
    SystemDock store = dock();

    // Only one tile goes this time, and the expected dictionary below differs from the old one in
    // recent-apps alone.
    EXPECT_EQ(Dock::remove("/Applications/Gone.app", "com.example.gone", store,
                           [](const std::string&) { return false; }),
              1);

    const auto after = readPropertyList(path(kPreferences));
    ASSERT_TRUE(after && after->dictionary());
    PlistDictionary expected = *before->dictionary();
    expected["recent-apps"] = PlistValue{PlistValue::Array{}};
    EXPECT_EQ(*after->dictionary(), expected);
    ASSERT_TRUE(after->dictionary()->at("lastShown").date());
    // 2024-05-01 is 8521 days after 2001-01-01, or 736,214,400 seconds; 10:00 adds 36,000. The
    // quarter second is exact in a double, so plain equality will do.
    EXPECT_EQ(after->dictionary()->at("lastShown").date()->seconds, 736'250'400.25)
        << "the fraction of a second survives";
}

// The Dock of kDockXml with one more setting "odd" holding `value`.
std::string dockXmlWith(const std::string& value) {
    std::string xml = kDockXml;
    // The setting goes in front of the first key of the outer dictionary. "odd" is a key of its
    // own there, apart from "odd-list".
    return xml.insert(xml.find("<key>autohide</key>"), "<key>odd</key>" + value);
}

// A Dock holding a date among its other settings and one tile of Gone.app
// in "recent-apps", in the binary format: objects 0 to 11, 1-byte references.
std::string binaryDockWithDate(double seconds) {
    // Writes the low `width` bytes of a value, highest byte first: be(8, 2) gives 00 08. The index
    // is tested before it is lowered, so the loop ends after byte 0 without the unsigned counter
    // wrapping.
    const auto be = [](std::uint64_t value, std::size_t width) {
        std::string out;
        for (std::size_t i = width; i-- > 0;) out += static_cast<char>((value >> (8 * i)) & 0xFF);
        return out;
    };
    // Objects refer to each other by their position in this list, so adding or moving one means
    // renumbering the references. The literal before file-data is split because the f would
    // otherwise count as another hex digit of the escape.
    const std::vector<std::string> objects{
        std::string("\xD2\x01\x02\x03\x04", 5), "\x5Brecent-apps", "\x54when", std::string("\xA1\x05", 2),
        "\x33" + be(std::bit_cast<std::uint64_t>(seconds), 8), std::string("\xD1\x06\x07", 3), "\x59tile-data",
        std::string("\xD1\x08\x09", 3), "\x59""file-data", std::string("\xD1\x0A\x0B", 3), "\x5C_CFURLString",
        "\x5F\x10\x16/Applications/Gone.app"};
    // These eight bytes are part of the offsets, so the first object starts at 8.
    std::string out = "bplist00";
    std::string table;
    for (const std::string& object : objects) {
        // The offset is taken before the object is appended, so it marks its start: 8 for the
        // first object, 13 for the second, since the first is five bytes long. Two bytes are
        // enough while the file stays below 65,536 bytes.
        table += be(out.size(), 2);
        out += object;
    }
    const std::size_t tableAt = out.size();
    // The trailer has 32 bytes: six zeros, the widths of an offset (2) and a reference (1), then
    // the object count, the index of the top object (0) and the table's position, eight bytes
    // each.
    return out + table + std::string(6, '\0') + "\x02\x01" + be(objects.size(), 8) + be(0, 8) + be(tableAt, 8);
}

struct DockDateCase {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and has to differ from the other cases.
    const char* rule;
    const char* xmlText;  // as written in an XML Dock file
    double seconds;       // the same instant as the binary format stores it
    friend std::ostream& operator<<(std::ostream& out, const DockDateCase& c) { return out << c.rule; }
};

class SystemDockDates : public SystemDockFile, public ::testing::WithParamInterface<DockDateCase> {
protected:
    // Removes the tiles of Gone.app and answers the Dock's file afterwards.
    std::string removeGone(int tiles) {
        // A new store is made for each call, as the test puts another file in place between its
        // two calls.
        SystemDock store = dock();
        EXPECT_EQ(Dock::remove("/Applications/Gone.app", "com.example.gone", store,
                               [](const std::string&) { return false; }),
                  tiles)
            << "the file is read, the tiles removed";
        return test::readWholeFile(path(kPreferences));
    }
};

// Every date either format can carry is read, and the Dock's edit writes it
// back exactly: an XML date as its own text, a binary one as the same double
// (a whole second as the text every reader knows).
TEST_P(SystemDockDates, SurviveTheDockEditExactly) {
    const DockDateCase& c = GetParam();
    write(kPreferences, dockXmlWith(std::string("<date>") + c.xmlText + "</date>"));
    // Two tiles, as dockXmlWith() keeps both lists of kDockXml; the binary Dock below has one.
    const std::string fromXml = removeGone(2);
    EXPECT_NE(fromXml.find(std::string("<date>") + c.xmlText + "</date>"), std::string::npos) << fromXml;
    const auto xmlAfter = readPropertyList(path(kPreferences));
    ASSERT_TRUE(xmlAfter && xmlAfter->dictionary() && xmlAfter->dictionary()->at("odd").date());
    // Ties the two columns of the case together: the text must parse to the very double that the
    // binary half then stores.
    EXPECT_EQ(xmlAfter->dictionary()->at("odd").date()->seconds, c.seconds) << "the text names the binary instant";

    // Replaces the edited XML, so the second half starts from a binary file with the same instant.
    write(kPreferences, binaryDockWithDate(c.seconds));
    const std::string fromBinary = removeGone(1);
    const auto binaryAfter = parsePropertyList(fromBinary);
    ASSERT_TRUE(binaryAfter && binaryAfter->dictionary() && binaryAfter->dictionary()->at("when").date()) << fromBinary;
    // Comparing the bit patterns demands the same double down to its last bit.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(binaryAfter->dictionary()->at("when").date()->seconds),
              std::bit_cast<std::uint64_t>(c.seconds))
        << fromBinary;
    // For a fraction, the text itself is left open and only the double it reads back to is
    // checked.
    if (c.seconds == std::floor(c.seconds)) {
        EXPECT_NE(fromBinary.find(std::string("<date>") + c.xmlText + "</date>"), std::string::npos)
            << "a whole second keeps the form other readers take: " << fromBinary;
    }
}

// The placeholders lie 2000 years either side of 2001: 730,485 days of 86,400 seconds are
// 63,113,904,000. Times before 2001 are negative and their fraction counts backwards: half a
// second before the year 2000 is 366 days and half a second before 2001, or -31,622,400.5.
INSTANTIATE_TEST_SUITE_P(Rules, SystemDockDates, ::testing::Values(
    DockDateCase{"distantPastPlaceholder", "0001-01-01T00:00:00Z", -63'113'904'000},
    DockDateCase{"distantFuturePlaceholder", "4001-01-01T00:00:00Z", 63'113'904'000},
    DockDateCase{"leapDayOf1600", "1600-02-29T06:30:15Z", -12'649'282'185},
    DockDateCase{"before1708", "1707-03-01T00:00:00Z", -9'272'707'200},
    DockDateCase{"wholeSecondFarFrom2001", "2150-06-01T12:00:01Z", 4'715'064'001},
    DockDateCase{"quarterSecond", "2024-05-01T10:00:00.25Z", 736'250'400.25},
    DockDateCase{"fractionBefore2001", "1999-12-31T23:59:59.5Z", -31'622'400.5},
    DockDateCase{"fractionBeforeTheYear1", "0000-12-31T23:59:59.75Z", -63'113'904'000.25}),
    [](const ::testing::TestParamInfo<DockDateCase>& info) { return std::string(info.param.rule); });

TEST_F(SystemDockFile, AnXmlDateKeepsItsOwnTextByteForByte) {
    // More digits than a double holds, and a zero a shorter text would drop.
    const std::string text = "2024-05-01T10:00:00.123456789123450Z";
    // The blank and the line break around the date are not part of its text: the result is
    // expected without them.
    write(kPreferences, dockXmlWith("<date> " + text + "\n</date>"));
    SystemDock store = dock();
    ASSERT_EQ(Dock::remove("/Applications/Gone.app", "com.example.gone", store, [](const std::string&) { return false; }),
              2);
    const std::string after = test::readWholeFile(path(kPreferences));
    EXPECT_NE(after.find("<date>" + text + "</date>"), std::string::npos) << after;
    // This date was in kDockXml all along; its nine decimals must survive next to the added one.
    EXPECT_NE(after.find("<date>1999-12-31T23:59:59.123456789Z</date>"), std::string::npos) << after;
}

// A value our XML cannot write back as it stands leaves the whole file alone.
struct UnwritableCase {
    const char* rule;
    // A function, so that the bytes are built, or a data file opened, when the test runs and not
    // when the cases are registered.
    std::function<std::string()> bytes;
    friend std::ostream& operator<<(std::ostream& out, const UnwritableCase& c) { return out << c.rule; }
};

class SystemDockUnwritable : public SystemDockFile, public ::testing::WithParamInterface<UnwritableCase> {};

TEST_P(SystemDockUnwritable, LeavesTheFileAloneAndRemovesNothing) {
    const std::string file = write(kPreferences, GetParam().bytes());
    // Read back from disk, so that the comparison after the edit is between two states of the same
    // file.
    const auto bytes = test::readWholeFile(file);
    SystemDock store = dock();
    // Without this, a file that failed to parse would also give 0 below and hide what is being
    // tested.
    ASSERT_EQ(store.tiles("recent-apps").size(), 1u) << "the file reads";

    EXPECT_EQ(Dock::remove("/Applications/Gone.app", "com.example.gone", store,
                           [](const std::string&) { return false; }),
              0);
    EXPECT_EQ(test::readWholeFile(file), bytes);
    EXPECT_TRUE(m_runs.empty()) << "nothing written, no restart";
}

// 18446744073709551615 is 2^64 - 1 and 9223372036854775808 is 2^63, one more than a signed 64-bit
// integer holds; the second sits in an array, so nested values count too. NaN names no instant,
// 1e30 seconds is far beyond any four-digit year, and XML 1.0 has no way to write a NUL character.
INSTANTIATE_TEST_SUITE_P(Rules, SystemDockUnwritable, ::testing::Values(
    UnwritableCase{"integerAboveInt64", [] { return dockXmlWith("<integer>18446744073709551615</integer>"); }},
    UnwritableCase{"integerJustAboveInt64",
                   [] { return dockXmlWith("<array><integer>9223372036854775808</integer></array>"); }},
    UnwritableCase{"dateThatIsNaN", [] { return binaryDockWithDate(std::numeric_limits<double>::quiet_NaN()); }},
    UnwritableCase{"dateBeyondAnyCalendar", [] { return binaryDockWithDate(1e30); }},
    UnwritableCase{"textHoldingANul",
                   [] { return test::readWholeFile(VELMORA_TEST_DATA "/plist/hostile/dock-with-nul.bin.plist"); }}),
    [](const ::testing::TestParamInfo<UnwritableCase>& info) { return std::string(info.param.rule); });

TEST_F(SystemDockFile, ListsOfAnotherShapeReadAsEmpty) {
    write(kPreferences, kDockXml);
    SystemDock store = dock();
    // One entry that is no dictionary empties the whole list; the valid entry beside it is not
    // returned alone.
    EXPECT_TRUE(store.tiles("odd-list").empty());
    EXPECT_TRUE(store.tiles("not-a-list").empty());
    EXPECT_TRUE(store.tiles("missing").empty());
    // Shows that the file was read, so the empty answers above come from the shape of the lists.
    EXPECT_EQ(store.tiles("recent-apps").size(), 1u);
}

TEST_F(SystemDockFile, NeverOverwritesAFileItCannotRead) {
    // Saving an empty list would be a real change, so an unchanged file means that the save was
    // refused.
    const std::map<std::string, DockTiles> lists{{"recent-apps", {}}};
    const std::string broken = write(kPreferences, "<plist><dict><key>recent-apps</key><array>");
    SystemDock store = dock();
    EXPECT_TRUE(store.tiles("recent-apps").empty());
    EXPECT_FALSE(store.save(lists));
    EXPECT_EQ(test::readWholeFile(broken), "<plist><dict><key>recent-apps</key><array>");

    write("home/Library/Preferences/list.plist", "<plist><array/></plist>");
    fs::remove(broken);
    // The same store now meets another file under the same name: well-formed, but with an array at
    // the top.
    fs::rename(path("home/Library/Preferences/list.plist"), broken);
    EXPECT_FALSE(store.save(lists));
    EXPECT_EQ(test::readWholeFile(broken), "<plist><array/></plist>") << "not a dictionary";

    const std::string elsewhere = write("elsewhere/dock.plist", kDockXml);
    fs::remove(broken);
    // The target is a valid Dock file, so the link alone is what makes the store refuse.
    // Afterwards the link must still be a link, and its target unchanged.
    fs::create_symlink(elsewhere, broken);
    EXPECT_TRUE(store.tiles("recent-apps").empty()) << "never read through a link";
    EXPECT_FALSE(store.save(lists));
    EXPECT_TRUE(fs::is_symlink(broken));
    EXPECT_EQ(test::readWholeFile(elsewhere), kDockXml);
    EXPECT_TRUE(m_runs.empty()) << "nothing written, no restart";
}

TEST_F(SystemDockFile, AMissingFileIsCreatedOnlyInAnExistingFolder) {
    SystemDock store = dock();
    EXPECT_TRUE(store.tiles("persistent-apps").empty());
    // With the folder missing, save() fails and creates neither folder nor file.
    EXPECT_FALSE(store.save({{"recent-apps", {}}}));
    EXPECT_FALSE(fs::exists(path(kPreferences)));
    EXPECT_TRUE(m_runs.empty());

    fs::create_directories(path("home/Library/Preferences"));
    EXPECT_TRUE(store.save({{"recent-apps", {}}}));
    // The new file holds the saved list and no other key.
    EXPECT_EQ(readPropertyList(path(kPreferences)),
              (PlistValue{PlistDictionary{{"recent-apps", PlistValue{PlistValue::Array{}}}}}));
    EXPECT_EQ(m_runs.size(), 1u);
}

} // namespace
} // namespace velmora
