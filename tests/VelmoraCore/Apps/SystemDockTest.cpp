#include "Apps/SystemDock.h"

#include "Apps/Dock.h"
#include "Support/ThrowawayTree.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <functional>

namespace velmora {
namespace {

namespace fs = std::filesystem;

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
    SystemDock dock() {
        return SystemDock(path("home"), [this](const std::string& executable, const std::vector<std::string>& arguments) {
            m_runs.push_back({executable, arguments});
            return RunResult{1, "No matching processes belonging to you were found"};
        });
    }

    std::vector<std::pair<std::string, std::vector<std::string>>> m_runs;
};

TEST_F(SystemDockFile, RemovesTilesKeepsEverythingElseAndRestartsTheDock) {
    write(kPreferences, kDockXml);
    const auto before = readPropertyList(path(kPreferences));
    ASSERT_TRUE(before && before->dictionary());
    SystemDock store = dock();
    EXPECT_EQ(store.preferencesPath(), path(kPreferences));
    ASSERT_EQ(store.tiles("persistent-apps").size(), 3u);

    EXPECT_EQ(Dock::remove("/Applications/Gone.app", "com.example.gone", store,
                           [](const std::string&) { return false; }),
              2);

    const auto after = readPropertyList(path(kPreferences));
    ASSERT_TRUE(after && after->dictionary());
    PlistDictionary expected = *before->dictionary();
    PlistValue::Array persistent = *expected.at("persistent-apps").array();
    persistent.erase(persistent.begin());
    expected["persistent-apps"] = PlistValue{persistent};
    expected["recent-apps"] = PlistValue{PlistValue::Array{}};
    EXPECT_EQ(*after->dictionary(), expected);
    EXPECT_EQ(m_runs, (decltype(m_runs){{"/usr/bin/killall", {"Dock"}}})) << "its failure is ignored";

    struct stat status {};
    ASSERT_EQ(::stat(path(kPreferences).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0077, 0u) << "the user's preferences stay the user's";
}

TEST_F(SystemDockFile, ABinaryFileKeepsEveryValueExactly) {
    // Written by another writer than ours, with a date kept to the microsecond.
    const std::string original = test::readWholeFile(VELMORA_TEST_DATA "/plist/valid/dock.bin.plist");
    write(kPreferences, original);
    const auto before = readPropertyList(path(kPreferences));
    ASSERT_TRUE(before && before->dictionary());
    SystemDock store = dock();

    EXPECT_EQ(Dock::remove("/Applications/Gone.app", "com.example.gone", store,
                           [](const std::string&) { return false; }),
              1);

    const auto after = readPropertyList(path(kPreferences));
    ASSERT_TRUE(after && after->dictionary());
    PlistDictionary expected = *before->dictionary();
    expected["recent-apps"] = PlistValue{PlistValue::Array{}};
    EXPECT_EQ(*after->dictionary(), expected);
    ASSERT_TRUE(after->dictionary()->at("lastShown").date());
    EXPECT_EQ(after->dictionary()->at("lastShown").date()->time_since_epoch() % std::chrono::seconds(1),
              std::chrono::milliseconds(250))
        << "the fraction of a second survives";
}

// A value our XML cannot write back as it stands leaves the whole file alone.
struct UnwritableCase {
    const char* rule;
    std::function<std::string()> bytes;
    friend std::ostream& operator<<(std::ostream& out, const UnwritableCase& c) { return out << c.rule; }
};

std::string dockXmlWith(const std::string& value) {
    std::string xml = kDockXml;
    return xml.insert(xml.find("<key>autohide</key>"), "<key>odd</key>" + value);
}

class SystemDockUnwritable : public SystemDockFile, public ::testing::WithParamInterface<UnwritableCase> {};

TEST_P(SystemDockUnwritable, LeavesTheFileAloneAndRemovesNothing) {
    const std::string file = write(kPreferences, GetParam().bytes());
    const auto bytes = test::readWholeFile(file);
    SystemDock store = dock();
    ASSERT_EQ(store.tiles("recent-apps").size(), 1u) << "the file reads";

    EXPECT_EQ(Dock::remove("/Applications/Gone.app", "com.example.gone", store,
                           [](const std::string&) { return false; }),
              0);
    EXPECT_EQ(test::readWholeFile(file), bytes);
    EXPECT_TRUE(m_runs.empty()) << "nothing written, no restart";
}

INSTANTIATE_TEST_SUITE_P(Rules, SystemDockUnwritable, ::testing::Values(
    UnwritableCase{"integerAboveInt64", [] { return dockXmlWith("<integer>18446744073709551615</integer>"); }},
    UnwritableCase{"integerJustAboveInt64",
                   [] { return dockXmlWith("<array><integer>9223372036854775808</integer></array>"); }},
    UnwritableCase{"textHoldingANul",
                   [] { return test::readWholeFile(VELMORA_TEST_DATA "/plist/hostile/dock-with-nul.bin.plist"); }}),
    [](const ::testing::TestParamInfo<UnwritableCase>& info) { return std::string(info.param.rule); });

TEST_F(SystemDockFile, ListsOfAnotherShapeReadAsEmpty) {
    write(kPreferences, kDockXml);
    SystemDock store = dock();
    EXPECT_TRUE(store.tiles("odd-list").empty());
    EXPECT_TRUE(store.tiles("not-a-list").empty());
    EXPECT_TRUE(store.tiles("missing").empty());
    EXPECT_EQ(store.tiles("recent-apps").size(), 1u);
}

TEST_F(SystemDockFile, NeverOverwritesAFileItCannotRead) {
    const std::map<std::string, DockTiles> lists{{"recent-apps", {}}};
    const std::string broken = write(kPreferences, "<plist><dict><key>recent-apps</key><array>");
    SystemDock store = dock();
    EXPECT_TRUE(store.tiles("recent-apps").empty());
    EXPECT_FALSE(store.save(lists));
    EXPECT_EQ(test::readWholeFile(broken), "<plist><dict><key>recent-apps</key><array>");

    write("home/Library/Preferences/list.plist", "<plist><array/></plist>");
    fs::remove(broken);
    fs::rename(path("home/Library/Preferences/list.plist"), broken);
    EXPECT_FALSE(store.save(lists));
    EXPECT_EQ(test::readWholeFile(broken), "<plist><array/></plist>") << "not a dictionary";

    const std::string elsewhere = write("elsewhere/dock.plist", kDockXml);
    fs::remove(broken);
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
    EXPECT_FALSE(store.save({{"recent-apps", {}}}));
    EXPECT_FALSE(fs::exists(path(kPreferences)));
    EXPECT_TRUE(m_runs.empty());

    fs::create_directories(path("home/Library/Preferences"));
    EXPECT_TRUE(store.save({{"recent-apps", {}}}));
    EXPECT_EQ(readPropertyList(path(kPreferences)),
              (PlistValue{PlistDictionary{{"recent-apps", PlistValue{PlistValue::Array{}}}}}));
    EXPECT_EQ(m_runs.size(), 1u);
}

} // namespace
} // namespace velmora
