/*
 * Checks which tiles Dock::remove takes away for a deleted application and how it writes the
 * result back. A test fills a MemoryDock with tiles, calls remove with the application's path and
 * identifier, and then looks at the returned count and the recorded saves. Which paths exist is
 * answered from a fixed set, except in the last test, which plants files in a throw-away tree to
 * check the default lookup.
 */
#include "Apps/Dock.h"

#include "Support/ThrowawayTree.h"

#include <gtest/gtest.h>

#include <set>

namespace velmora {
namespace {

namespace fs = std::filesystem;

PlistValue text(std::string value) { return PlistValue{std::move(value)}; }

// A tile as the Dock writes it; `url` goes under file-data, when given.
DockTile tile(const std::string& url, const std::string& bundleId, const std::string& label) {
    PlistDictionary tileData{{"file-label", text(label)}};
    if (!bundleId.empty()) tileData["bundle-identifier"] = text(bundleId);
    // An empty url leaves file-data out altogether instead of storing an empty text, which gives
    // the table its tile without file-data.
    if (!url.empty())
        tileData["file-data"] = PlistValue{PlistDictionary{{"_CFURLString", text(url)},
                                                           {"_CFURLStringType", PlistValue{std::int64_t{15}}}}};
    return {{"tile-data", PlistValue{std::move(tileData)}}, {"tile-type", text("file-tile")}};
}

// Keeps the Dock's lists in memory. save records the change but does not alter lists, so tiles
// keeps answering the original ones and tests read the outcome from saves. A save that reports
// failure is recorded as well, which lets a test count attempts.
class MemoryDock final : public DockStore {
public:
    std::map<std::string, DockTiles> lists;
    int reads = 0;
    std::vector<std::map<std::string, DockTiles>> saves;
    bool writable = true;

    DockTiles tiles(const std::string& key) override {
        ++reads;
        const auto found = lists.find(key);
        return found == lists.end() ? DockTiles{} : found->second;
    }
    bool save(const std::map<std::string, DockTiles>& changed) override {
        saves.push_back(changed);
        return writable;
    }
};

constexpr const char* kApp = "/Applications/Gone.app";
constexpr const char* kId = "com.example.Gone";

// Only these paths exist.
Dock::Exists existing(std::set<std::string> paths) {
    // The returned function owns the set, since it outlives this call.
    return [paths = std::move(paths)](const std::string& path) { return paths.contains(path); };
}

struct TileCase {
    const char* app;
    const char* url;
    const char* bundleId;
    bool removed;
    const char* rule;
    friend std::ostream& operator<<(std::ostream& out, const TileCase& c) { return out << c.rule; }
};

class DockTileMatch : public ::testing::TestWithParam<TileCase> {};

TEST_P(DockTileMatch, MatchesByPathOrByIdentifierOfAMissingCopy) {
    const TileCase& c = GetParam();
    MemoryDock dock;
    dock.lists["persistent-apps"] = {tile(c.url, c.bundleId, "Tile")};
    // The application's own path is not among the existing ones; otherwise remove would stop
    // before looking at any tile. The two that exist are other copies, one on another volume and
    // one in a Trash.
    const int removed =
        Dock::remove(c.app, kId, dock, existing({"/Volumes/Spare/Gone.app", "/Users/ann/.Trash/Gone.app"}));
    EXPECT_EQ(removed, c.removed ? 1 : 0) << c.rule;
    EXPECT_EQ(dock.saves.size(), c.removed ? 1u : 0u) << c.rule;
}

// A tile matches by path, or by identifier when its copy is gone. An address that cannot be read
// as a file path rules out the identifier match too, which is why those rows carry kId. Paths are
// normalised first: /Applications/./Other/../Gone.app// becomes /Applications/Gone.app, and the
// escaped %C3%A9 equals an e followed by the combining accent CC 81.
INSTANTIATE_TEST_SUITE_P(Rules, DockTileMatch, ::testing::Values(
    TileCase{kApp, "file:///Applications/Gone.app/", "", true, "file URL with a trailing slash"},
    TileCase{kApp, "file://localhost/Applications/Gone.app", "", true, "file URL naming its host"},
    TileCase{kApp, "FILE:///applications/GONE.app/", "", true, "letter case"},
    TileCase{"/Applications/Cafe\xCC\x81.app", "file:///Applications/Caf%C3%A9.app/", "", true,
             "Unicode normalisation and percent-decoding"},
    TileCase{"/Applications/Gone Two.app", "file:///Applications/Gone%20Two.app/", "", true, "escaped space"},
    TileCase{kApp, "/Applications/Gone.app", "", true, "a plain absolute path"},
    TileCase{kApp, "/Applications/./Other/../Gone.app//", "", true, "standardised before comparing"},
    TileCase{"/Applications/./Gone.app/", "file:///Applications/Gone.app", "", true, "the app path standardised too"},
    TileCase{kApp, "file:///Applications/Gone.app?x=1#top", "", true, "query and fragment are no part of the path"},
    TileCase{kApp, "Applications/Gone.app", kId, false, "a relative text never matches, whatever its identifier"},
    TileCase{kApp, "https://example.com/Applications/Gone.app", kId, false, "another scheme never matches"},
    TileCase{kApp, "file:///Applications/Gone%2.app", kId, false, "a malformed escape is no URL"},
    TileCase{kApp, "file:///Applications/Gone%00.app", kId, false, "an escaped NUL is no path"},
    TileCase{kApp, "", kId, false, "no file-data: a spacer or folder tile stays"},
    TileCase{kApp, "file:///Applications/Old/Gone.app/", kId, true, "same identifier, missing copy"},
    TileCase{kApp, "file:///Applications/Old/Gone.app/", "COM.EXAMPLE.gone", true, "identifier case folds"},
    TileCase{kApp, "file:///Users/ann/.Trash/Gone.app/", kId, true, "same identifier, copy in a Trash"},
    TileCase{kApp, "file:///Volumes/Spare/Gone.app/", kId, false, "same identifier, another copy in place"},
    TileCase{kApp, "file:///Applications/Old/Gone.app/", "com.example.other", false, "another identifier"},
    TileCase{kApp, "file:///Applications/Old/Gone.app/", "", false, "no identifier"}));

TEST(Dock, LeavesTheDockAloneWhileTheApplicationIsThere) {
    MemoryDock dock;
    dock.lists["persistent-apps"] = {tile("file:///Applications/Gone.app/", kId, "Gone")};
    // The application's path exists here, so remove answers before reading a list, even though the
    // tile matches.
    EXPECT_EQ(Dock::remove(kApp, kId, dock, existing({kApp})), 0);
    EXPECT_EQ(dock.reads, 0);
    EXPECT_TRUE(dock.saves.empty());
}

TEST(Dock, NothingMatchedWritesNothing) {
    MemoryDock dock;
    dock.lists["persistent-apps"] = {tile("file:///Applications/Kept.app/", "com.example.kept", "Kept")};
    EXPECT_EQ(Dock::remove(kApp, kId, dock, existing({})), 0);
    // One read each for persistent-apps and recent-apps; the second was not filled and reads as
    // empty.
    EXPECT_EQ(dock.reads, 2);
    EXPECT_TRUE(dock.saves.empty());
}

TEST(Dock, SavesOnlyTheChangedListsOnceKeepingOrder) {
    const DockTile first = tile("file:///Applications/First.app/", "com.example.first", "First");
    const DockTile spacer = {{"tile-data", PlistValue{PlistDictionary{}}}, {"tile-type", text("spacer-tile")}};
    const DockTile last = tile("file:///Applications/Last.app/", "com.example.last", "Last");
    const DockTile gone = tile("file:///Applications/Gone.app/", kId, "Gone");

    MemoryDock recentOnly;
    recentOnly.lists["persistent-apps"] = {first};
    recentOnly.lists["recent-apps"] = {gone, last, gone};
    // The count is of tiles, not lists: gone stands twice in recent-apps, so 2 are removed in one
    // save. The unchanged persistent-apps is absent from the saved map.
    EXPECT_EQ(Dock::remove(kApp, kId, recentOnly, existing({})), 2);
    ASSERT_EQ(recentOnly.saves.size(), 1u);
    EXPECT_EQ(recentOnly.saves[0], (std::map<std::string, DockTiles>{{"recent-apps", {last}}}));

    MemoryDock both;
    both.lists["persistent-apps"] = {first, gone, spacer, last};
    both.lists["recent-apps"] = {gone};
    EXPECT_EQ(Dock::remove(kApp, kId, both, existing({})), 2);
    ASSERT_EQ(both.saves.size(), 1u);
    // A list emptied by the removal is still saved, as an empty list; leaving it out would not
    // tell the store that its tile is gone.
    EXPECT_EQ(both.saves[0], (std::map<std::string, DockTiles>{{"persistent-apps", {first, spacer, last}},
                                                               {"recent-apps", {}}}));
}

TEST(Dock, AFailedWriteRemovesNothing) {
    MemoryDock dock;
    dock.lists["persistent-apps"] = {tile("file:///Applications/Gone.app/", kId, "Gone")};
    dock.lists["recent-apps"] = {tile("file:///Applications/Gone.app/", kId, "Gone")};
    dock.writable = false;
    // Two tiles match, yet the answer is 0, because removals count only once the save succeeds.
    EXPECT_EQ(Dock::remove(kApp, kId, dock, existing({})), 0);
    EXPECT_EQ(dock.saves.size(), 1u) << "tried once";
}

class DockOnDisk : public test::ThrowawayTree {};

TEST_F(DockOnDisk, ByDefaultAsksTheFileSystemWithoutFollowingLinks) {
    const std::string app = path("Applications/Gone.app");
    write("Spare/Gone.app/Contents/Info.plist");
    write("home/.Trash/Gone.app/Contents/Info.plist");
    fs::create_directories(m_root / "Applications");
    // Nowhere.app is not created, so following the link would report the path as missing and drop
    // its tile by identifier.
    fs::create_symlink(m_root / "Nowhere.app", m_root / "Applications/Dangling.app");
    const auto url = [&](const std::string& relative) { return "file://" + path(relative) + "/"; };

    MemoryDock dock;
    dock.lists["persistent-apps"] = {tile(url("Spare/Gone.app"), kId, "spare"),
                                     tile(url("home/.Trash/Gone.app"), kId, "trash"),
                                     tile(url("Applications/Dangling.app"), kId, "link")};
    // The application itself is not there yet, so removal goes ahead. The Spare copy exists and
    // keeps its tile; the Trash copy exists too but counts as gone.
    EXPECT_EQ(Dock::remove(app, kId, dock), 1) << "the copy in the Trash goes; a dangling link still exists";
    ASSERT_EQ(dock.saves.size(), 1u);
    EXPECT_EQ(dock.saves[0].at("persistent-apps").size(), 2u);

    write("Applications/Gone.app/Contents/Info.plist");
    MemoryDock untouched;
    // lists still holds all three tiles, as save does not write back, so the Trash tile would
    // match again if the application now in place did not stop the call.
    untouched.lists = dock.lists;
    EXPECT_EQ(Dock::remove(app, kId, untouched), 0);
    EXPECT_EQ(untouched.reads, 0);
}

} // namespace
} // namespace velmora
