/*
 * Checks which paths PathGuard lets the program delete or put back, using a temporary home and
 * applications folder. GuardHome builds the tree from the guard's own lists, and each test adds
 * its files and links, builds a guard and compares its answers as text. The table cases need only
 * a path's text, while the check tests also depend on what the disk holds: resolved parents,
 * links, identities and owners. Cloud, volume and owner cases swap in a lookup that alters what
 * the guard reads about a path. The last tests cover destinations for returned items and the
 * control-character test on plain strings.
 */
#include "Safety/PathGuard.h"

#include "Support/ThrowawayTree.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::ThrowawayTree;
namespace fs = std::filesystem;

// A throw-away home holding every allowed and protected folder, and a
// throw-away applications folder; the real ones are never touched.
class GuardHome : public ThrowawayTree {
protected:
    void SetUp() override {
        ThrowawayTree::SetUp();
        for (const std::string& zone : PathGuard::zoneNames()) fs::create_directories(m_root / "home" / zone);
        for (const std::string& place : PathGuard::protectedHome()) {
            // Places ending in .json or .plist are files. A folder made at home/.claude.json would
            // stop a later test from writing its file there, so those names are left out and a
            // test makes the file when it needs one.
            if (!place.ends_with(".json") && !place.ends_with(".plist")) fs::create_directories(m_root / "home" / place);
        }
        fs::create_directories(m_root / "Applications");
        m_home = path("home");
        m_apps = path("Applications");
    }

    // Every call builds a fresh guard over the same two folders, so one test can hold a guard with
    // never-delete entries while others run with none.
    PathGuard guard(std::vector<std::string> exclusions = {}) const {
        return PathGuard(m_home, m_apps, std::move(exclusions));
    }

    // "{H}" stands for the home, "{A}" for the applications folder.
    std::string expand(std::string_view text) const {
        // Both tokens are three characters long, hence the 3 in replace. The search resumes after
        // the inserted value, so inserted text is never expanded again: with the home at /t/home,
        // "{H}/Downloads" becomes "/t/home/Downloads" and the search goes on at index 7.
        std::string out(text);
        for (const auto& [token, value] : {std::pair{"{H}", m_home}, std::pair{"{A}", m_apps}}) {
            for (auto at = out.find(token); at != std::string::npos; at = out.find(token, at + value.size()))
                out.replace(at, 3, value);
        }
        return out;
    }

    // The two overloads read their argument in opposite senses: a filled optional is a refusal,
    // whereas a filled expected is an approval. Both end in the same wording, so tests can compare
    // the answers of check, protectionRefusal and destinationRefusal with plain strings.
    static std::string described(const std::optional<Refusal>& refusal) {
        return refusal ? refusal->technicalDescription() : "approved";
    }
    static std::string described(const std::expected<ApprovedPath, Refusal>& answer) {
        return answer ? "approved" : answer.error().technicalDescription();
    }

    // Must be free of links, because the construction test compares it with the resolved home() of
    // a guard.
    std::string m_home;
    std::string m_apps;
};

// One row of the table. Paths and answers carry tokens because the table is built before any
// fixture has made its temporary home.
struct TextCase {
    const char* path;
    const char* answer;  // the refusal's technical description, or "approved"
    const char* rule;
    // False asks only about protected places and never-delete entries, so a path outside the
    // zones, or a zone itself, can be approved.
    bool zones = true;
    // Lets GoogleTest print a failing row by its rule; it would otherwise have no readable form
    // for the struct.
    friend std::ostream& operator<<(std::ostream& out, const TextCase& c) { return out << c.rule; }
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// base beside the one from GuardHome.
class TextRules : public GuardHome, public ::testing::WithParamInterface<TextCase> {};

TEST_P(TextRules, DecideFromTheTextAlone) {
    const TextCase& c = GetParam();
    // Each entry serves certain rows: keep lies in a zone, inner lies within the protected
    // Documents to show which reason comes first, and the last is spelled with the single
    // character U+00E9, to be matched by a row that writes e followed by a combining accent. None
    // of them is created, so the answers can't come from the disk.
    const PathGuard g = guard({expand("{H}/Downloads/keep"), expand("{H}/Documents/inner"),
                               expand("{H}/Downloads/Caf\xC3\xA9")});
    // The expected answer is expanded too, since refusals quote full paths.
    EXPECT_EQ(described(g.protectionRefusal(expand(c.path), c.zones)), expand(c.answer)) << c.rule;
    if (c.zones) {
        // quickRefusal has no zones argument and must agree with the zone-aware answer, so rows
        // without zones are left out: for /tmp/x it gives outsideAllowedZones where such a row
        // expects approval. Whole refusals are compared here, not just their texts.
        EXPECT_EQ(g.quickRefusal(expand(c.path)), g.protectionRefusal(expand(c.path), true));
    }
}

// Where several reasons fit, the rows fix which one is reported. Downloads is itself a zone but
// answers containsProtected because keep lies inside it, so that reason comes before zoneRoot. A
// folder holding several protected places names the first in list order: the home gives Documents,
// its Library gives Mobile Documents. Zones match by whole components, so _cacachefoo doesn't
// count as _cacache.
INSTANTIATE_TEST_SUITE_P(Table, TextRules, ::testing::Values(
    TextCase{"{H}/Library/Caches", "zoneRoot", "a zone itself"},
    TextCase{"{H}/Library/Caches/com.example.app", "approved", "inside a zone"},
    TextCase{"{A}", "zoneRoot", "the applications folder itself"},
    TextCase{"{A}/Example.app", "approved", "an application"},
    TextCase{"{H}//Library///Caches/x/", "approved", "doubled slashes do not matter"},
    TextCase{"{H}/LIBRARY/caches", "zoneRoot", "case does not matter"},
    TextCase{"{H}/Library/Caches/com.apple.Safari/x", "protected(\"data systému Apple (com.apple.safari)\")",
             "Apple data is named lower-case"},
    TextCase{"{H}/Library/Caches/COM.APPLE.Safari", "protected(\"data systému Apple (com.apple.safari)\")",
             "Apple data in any case"},
    TextCase{"{H}/Library/Application Support/CloudKit", "protected(\"data systému Apple (cloudkit)\")",
             "an Apple data name"},
    TextCase{"{H}/Library/Containers/AppleSpell", "protected(\"data systému Apple (applespell)\")",
             "a name beginning with apple"},
    TextCase{"{H}/Library/Group Containers/group.com.apple.notes", "protected(\"data systému Apple (group.com.apple.notes)\")",
             "an Apple group container"},
    TextCase{"{H}/Library/Caches/team.com.apple.tool", "protected(\"data systému Apple (team.com.apple.tool)\")",
             ".com.apple. anywhere"},
    TextCase{"{H}/Library/Logs/com.apple.x", "approved", "Logs is no per-app folder"},
    TextCase{"{H}/Library", "containsProtected(\"{H}/Library/Mobile Documents\")", "first protected place inside"},
    TextCase{"{H}", "containsProtected(\"{H}/Documents\")", "the home itself"},
    TextCase{"{H}/Library/Application Support/Velmora/operations.jsonl",
             "protected(\"{H}/Library/Application Support/Velmora\")", "the app's own data"},
    TextCase{"{H}/Library/Preferences/.GlobalPreferences.plist",
             "protected(\"{H}/Library/Preferences/.GlobalPreferences.plist\")", "a protected file"},
    TextCase{"{H}/Library/Preferences/com.example.plist", "approved", "an app's preferences"},
    TextCase{"/Volumes/External/file", "protected(\"/Volumes\")", "an external volume"},
    TextCase{"/Library/Caches/x", "protected(\"/Library\")", "the system Library"},
    TextCase{"/opt/homebrew", "protected(\"/opt\")", "/opt"},
    TextCase{"/", "containsProtected(\"/System\")", "the root holds everything"},
    TextCase{"{H}/Downloads/Old.photoslibrary/x", "protected(\"Old.photoslibrary\")", "a library package, as written"},
    TextCase{"{H}/Downloads/Disk.SparseBundle", "protected(\"Disk.SparseBundle\")", "package types in any case"},
    TextCase{"{H}/Documents/inner/x", "protected(\"{H}/Documents\")", "protected places before the list"},
    TextCase{"{H}/Downloads/keep/a", "excluded(\"{H}/Downloads/keep\")", "inside a never-delete entry"},
    TextCase{"{H}/Downloads/KEEP", "excluded(\"{H}/Downloads/keep\")", "never-delete entries in any case"},
    TextCase{"{H}/Downloads", "containsProtected(\"{H}/Downloads/keep\")", "a never-delete entry inside"},
    TextCase{"{H}/Downloads/other", "approved", "beside a never-delete entry"},
    TextCase{"{H}/Downloads/Cafe\xCC\x81/x", "excluded(\"{H}/Downloads/Caf\xC3\xA9\")", "NFD equals NFC"},
    TextCase{"/tmp/x", "outsideAllowedZones", "outside every zone"},
    TextCase{"{H}/.npm", "outsideAllowedZones", "above a zone"},
    TextCase{"{H}/.npm/_cacachefoo", "outsideAllowedZones", "no partial component"},
    TextCase{"/tmp/x", "approved", "no zones asked", false},
    TextCase{"{H}/.npm", "approved", "no zones asked", false},
    TextCase{"{H}/Library/Caches", "approved", "no zone root without zones", false}));

// The home is given through a link and must come back as the folder it leads to, with the places
// derived from it following suit. A home that doesn't exist can't be resolved and keeps its text.
TEST_F(GuardHome, ConstructionMakesFoldersCanonical) {
    fs::create_directory_symlink(m_root / "home", m_root / "homeLink");
    const PathGuard g(path("homeLink"), m_apps, {"/x"});
    EXPECT_EQ(g.home(), m_home);
    EXPECT_EQ(g.appSupport(), m_home + "/Library/Application Support/Velmora");
    EXPECT_EQ(g.exclusions(), std::vector<std::string>{"/x"});
    EXPECT_EQ(PathGuard(path("missing"), path("alsoMissing"), {}).home(), path("missing")) << "kept as given";

    // Written out whole: a place dropped, added or moved in the order (which
    // decides the refusal's text) must show here, not only a changed count.
    std::vector<std::string> expected = {"/System", "/usr", "/bin", "/sbin", "/etc", "/private/etc",
                                         "/private/var/db", "/Library", "/Volumes", "/cores", "/dev", "/Network",
                                         "/opt", "/Users/Shared"};
    // Some of these lie inside a zone, such as Library/Developer/Xcode/Archives below
    // Library/Developer. Protection has to win there, or the zone would open them to deletion.
    for (const char* place :
         {"Documents", "Desktop", "Pictures", "Movies", "Music", "Public", "Library/Mobile Documents",
          "Library/CloudStorage", "Library/Mail", "Library/Messages", "Library/Keychains", "Library/Safari",
          "Library/Calendars", "Library/Contacts", "Library/Reminders", "Library/Photos", "Library/Accounts",
          "Library/Passes", "Library/IdentityServices", "Library/Biome", "Library/Metadata", "Library/Cookies",
          "Library/Application Support/AddressBook", "Library/Application Support/MobileSync",
          "Library/Application Support/CallHistoryDB", "Library/Application Support/CloudDocs",
          "Library/Application Support/Knowledge", "Library/Application Support/FileProvider",
          "Library/Application Support/Velmora", "Library/Application Support/Claude",
          "Library/Preferences/.GlobalPreferences.plist", "Library/Developer/Xcode/UserData",
          "Library/Developer/Xcode/Archives", "Library/Containers/com.docker.docker",
          "Library/Group Containers/group.com.docker", ".ssh", ".gnupg", ".aws", ".config", ".kube", ".docker",
          ".claude", ".claude.json", "Developer"})
        expected.push_back(m_home + "/" + place);
    EXPECT_EQ(g.protectedPaths(), expected);
    // SetUp takes its folders from this same list, so the other tests would hardly notice a zone
    // added by mistake; the list is therefore spelled out here. The extra parentheses keep the
    // macro from splitting the braces at their commas.
    EXPECT_EQ(PathGuard::zoneNames(),
              (std::vector<std::string>{"Library/Caches", "Library/Logs", "Library/Application Support",
                                        "Library/Preferences", "Library/Containers", "Library/Group Containers",
                                        "Library/Saved Application State", "Library/HTTPStorages", "Library/WebKit",
                                        "Library/Application Scripts", "Library/LaunchAgents", "Library/Developer",
                                        "Downloads", "Applications", ".Trash", ".cache", ".npm/_cacache"}));
}

TEST_F(GuardHome, ApprovesTheCanonicalItem) {
    // The name holds accented letters in UTF-8, which must pass the text checks and come back byte
    // for byte.
    const std::string file = write("home/Downloads/report \xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD.pdf");
    fs::create_directories(m_root / "home/Library/Caches/com.example.app");
    const PathGuard g = guard();

    const auto approved = g.check(file);
    ASSERT_TRUE(approved) << described(approved);
    EXPECT_EQ(approved->path, file);
    // The approval carries the identity read from the disk, which ties it to this very file and
    // not just to its name.
    EXPECT_EQ(approved->identity, fileInfo(file)->identity);
    EXPECT_FALSE(approved->isDirectory);

    const auto folder = g.check(m_home + "//Library/Caches//com.example.app");
    ASSERT_TRUE(folder) << described(folder);
    EXPECT_EQ(folder->path, m_home + "/Library/Caches/com.example.app") << "doubled slashes are harmless";
    EXPECT_TRUE(folder->isDirectory);
}

TEST_F(GuardHome, RefusesMalformedAndMissingPaths) {
    // These two files exist, so their refusal can only come from the bytes in the name and not
    // from a missing item.
    write("home/Downloads/bad\xFFname");
    write("home/Downloads/del\x7F");
    const PathGuard g = guard();
    // The text is judged before the disk: the name with a line feed was never created, yet it
    // answers suspiciousPath and not missing. Dot components are refused even where they would
    // lead back into a zone, as Downloads/../Downloads does. A missing parent folder gives the
    // same answer as a missing item.
    const std::pair<std::string, const char*> cases[] = {
        {"Library/Caches/x", "notAbsolute"},
        {"/", "suspiciousPath"},
        {"///", "suspiciousPath"},
        {m_home + "/Downloads/../Downloads/x", "suspiciousPath"},
        {m_home + "/Downloads/./x", "suspiciousPath"},
        {m_home + "/Downloads/line\nfeed", "suspiciousPath"},
        {m_home + "/Downloads/del\x7F", "suspiciousPath"},
        {m_home + "/Downloads/bad\xFFname", "suspiciousPath"},
        {m_home + "/Downloads/missing", "missing"},
        {m_home + "/Downloads/noFolder/x", "missing"},
    };
    for (const auto& [path, answer] : cases) EXPECT_EQ(described(g.check(path)), answer) << path;
}

TEST_F(GuardHome, ResolvesTheParentButHoldsTheGivenTextToProtection) {
    write("home/Library/Caches/app/file");
    fs::create_directories(m_root / "outside");
    fs::create_directory_symlink(m_root / "home/Library/Caches/app", m_root / "outside/toCache");
    fs::create_directory_symlink(m_root / "home/Downloads", m_root / "home/Documents/toDownloads");
    write("home/Downloads/f");
    const PathGuard g = guard();

    const auto viaLink = g.check(path("outside/toCache/file"));
    ASSERT_TRUE(viaLink) << described(viaLink);
    EXPECT_EQ(viaLink->path, m_home + "/Library/Caches/app/file");
    EXPECT_EQ(described(g.check(m_home + "/Documents/toDownloads/f")), "protected(\"" + m_home + "/Documents\")");
}

// The given path is plain ASCII and passes the text checks; only the folder behind the link has
// the byte FF in its name. The resolved path must therefore be tested as well as the given one.
TEST_F(GuardHome, RefusesAParentThatResolvesToNoUtf8) {
    write("home/Downloads/bad\xFF/file");
    fs::create_directories(m_root / "outside");
    fs::create_directory_symlink(m_root / "home/Downloads/bad\xFF", m_root / "outside/plain");
    EXPECT_EQ(described(guard().check(path("outside/plain/file"))), "suspiciousPath");
}

// Only the parent is resolved, never the last component. A link in Downloads to the protected
// Documents can be approved because deleting it leaves the folder alone, and the approval must
// carry the link's identity, not that of Documents.
TEST_F(GuardHome, ExaminesALinkAsItself) {
    fs::create_directory_symlink(m_root / "home/Documents", m_root / "home/Downloads/toDocuments");
    const auto approved = guard().check(m_home + "/Downloads/toDocuments");
    ASSERT_TRUE(approved) << described(approved);
    EXPECT_FALSE(approved->isDirectory);
    EXPECT_EQ(approved->identity, fileInfo(m_home + "/Downloads/toDocuments")->identity);
    EXPECT_NE(approved->identity, fileInfo(m_home + "/Documents")->identity);
}

// Hard links share one device and inode, so copy.json and alias.db are recognised by identity
// although their paths match nothing on the lists. Found that way, a never-delete entry answers
// protected and not excluded, and the refusal quotes the listed path, not the one asked about.
TEST_F(GuardHome, FindsProtectedPlacesUnderAnotherName) {
    write("home/.claude.json", "{}");
    fs::create_hard_link(m_root / "home/.claude.json", m_root / "home/Downloads/copy.json");
    write("home/Library/Caches/keep.db");
    fs::create_hard_link(m_root / "home/Library/Caches/keep.db", m_root / "home/Downloads/alias.db");
    fs::create_directories(m_root / "home/Library/Caches/real/inner");
    fs::create_directory_symlink(m_root / "home/Library/Caches/real", m_root / "home/Downloads/shortcut");
    const std::string keep = m_home + "/Library/Caches/keep.db";
    const std::string shortcut = m_home + "/Downloads/shortcut";
    const PathGuard g = guard({keep, shortcut});

    EXPECT_EQ(described(g.check(m_home + "/Downloads/copy.json")), "protected(\"" + m_home + "/.claude.json\")");
    EXPECT_EQ(described(g.check(m_home + "/Downloads/alias.db")), "protected(\"" + keep + "\")");
    EXPECT_EQ(described(g.check(m_home + "/Library/Caches/real")), "protected(\"" + shortcut + "\")")
        << "a never-delete link protects its folder";
    EXPECT_EQ(described(g.check(m_home + "/Library/Caches/real/inner")), "protected(\"" + shortcut + "\")")
        << "and everything inside it";

    // check follows a never-delete link to its folder, while isProtected compares only the
    // identity it is handed. The same folder therefore gets a refusal above and false here.
    EXPECT_FALSE(g.isProtected(*fileInfo(m_home + "/Library/Caches/real"))) << "isProtected compares the link";
    EXPECT_FALSE(g.isProtected(*fileInfo(shortcut))) << "a link is never protected";
    EXPECT_TRUE(g.isProtected(*fileInfo(m_home + "/Documents")));
    EXPECT_TRUE(g.isProtected(*fileInfo(m_home + "/Downloads/alias.db"))) << "a hard link to a never-delete file";
}

TEST_F(GuardHome, DecidesCloudVolumeAndOwnerThroughTheLookup) {
    write("home/Downloads/cloud.txt");
    write("home/Downloads/deep/a/b/c/file");
    write("home/Downloads/deep/a/other");
    write("home/Downloads/plain.txt");
    const std::string cloud = m_home + "/Downloads/cloud.txt";
    const std::string deepFile = m_home + "/Downloads/deep/a/b/c/file";
    PathGuard g = guard();

    // Wraps the real fileInfo and lets the caller alter single fields, so everything else stays
    // true to the disk and a missing path stays missing. The change is captured by value because
    // the returned lookup outlives this call.
    auto lookupWith = [](std::function<void(const std::string&, FileInfo&)> change) {
        return [change](const std::string& path) {
            auto info = fileInfo(path);
            if (info) change(path, *info);
            return info;
        };
    };
    // The marked file sits four levels below deep, so refusing that folder takes a search through
    // its whole depth. Its neighbour deep/a/other stays approved: only what lies inside the item
    // counts.
    g.setLookup(lookupWith([&](const std::string& path, FileInfo& info) {
        if (path == cloud || path == deepFile) info.isDataless = true;
    }));
    EXPECT_EQ(described(g.check(cloud)), "cloudOnly");
    EXPECT_EQ(described(g.check(m_home + "/Downloads/deep")), "containsCloudFiles");
    EXPECT_EQ(described(g.check(m_home + "/Downloads/deep/a/other")), "approved");

    // When the home can't be read there is no device to compare with, and the guard refuses
    // instead of assuming the same volume.
    g.setLookup([&](const std::string& path) { return path == m_home ? std::nullopt : fileInfo(path); });
    EXPECT_EQ(described(g.check(m_home + "/Downloads/plain.txt")), "otherVolume") << "an unreadable home";
    g.setLookup(lookupWith([&](const std::string& path, FileInfo& info) {
        // Only the home's device is changed, so the item, still on its real one, appears to be on
        // another volume.
        if (path == m_home) info.identity.device += 1;
    }));
    EXPECT_EQ(described(g.check(m_home + "/Downloads/plain.txt")), "otherVolume");
    g.setLookup(lookupWith([](const std::string&, FileInfo& info) { info.owner = ::getuid() + 1; }));
    EXPECT_EQ(described(g.check(m_home + "/Downloads/plain.txt")), "otherOwner");
}

TEST_F(GuardHome, RefusesWhatAnotherUserOwns) {
    if (!test::runningAsRoot()) GTEST_SKIP() << "dropping to another user needs root";
    fs::create_directories(m_root / "Applications/System Tool.app");
    write("home/Downloads/mine.txt");
    ASSERT_EQ(::chown(path("home/Downloads/mine.txt").c_str(), 65534, 65534), 0);
    // The checks below run as another user, who must be able to reach and read the tree; otherwise
    // the answers would reflect closed folders and not ownership. The walk doesn't visit m_root
    // itself, so it is opened separately.
    for (auto it = fs::recursive_directory_iterator(m_root); it != fs::recursive_directory_iterator(); ++it)
        fs::permissions(it->path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(m_root, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    const PathGuard g = guard();

    // Each failed comparison returns its own number, so the status tells which one went wrong. The
    // own file is approved although root owns the folder around it: ownership is judged on the
    // item.
    const int status = test::runAsNobody([&] {
        if (described(g.check(m_apps + "/System Tool.app")) != "otherOwner") return 1;
        if (described(g.check(m_home + "/Downloads/mine.txt")) != "approved") return 2;
        return 0;
    });
    EXPECT_EQ(status, 0) << "a root-owned application is refused to uid 65534; its own file is not";
}

// A destination need not exist: neither gone nor item is there, and the path is approved by its
// text and its nearest existing folder, Caches.
TEST_F(GuardHome, TestsWhereAnItemMayGoBack) {
    fs::create_directories(m_root / "elsewhere");
    const PathGuard g = guard({m_home + "/Downloads/keep"});
    EXPECT_EQ(described(g.destinationRefusal(m_home + "/Library/Caches/gone/item")), "approved");
    EXPECT_EQ(described(g.destinationRefusal(m_home + "/Downloads/keep/x")), "excluded(\"" + m_home + "/Downloads/keep\")");
    EXPECT_EQ(described(g.destinationRefusal("Downloads/x")), "notAbsolute");
    EXPECT_EQ(described(g.destinationRefusal(m_home + "/Downloads/../Documents/x")), "suspiciousPath");
    EXPECT_EQ(described(g.destinationRefusal(m_home + "/Downloads/bad\xFF")), "suspiciousPath") << "no UTF-8";
    // The length is passed explicitly because a string built from the bare literal would end at
    // the NUL, leaving an ordinary path ending in /a.
    EXPECT_EQ(described(g.destinationRefusal(m_home + std::string("/Downloads/a\0b", 15))), "suspiciousPath")
        << "a NUL byte would cut the name short";
    EXPECT_EQ(described(g.destinationRefusal(m_home + "/Downloads/line\nfeed")), "approved")
        << "control characters are not tested here";

    // A home directly below the root, named after the temporary folder so that nothing is likely
    // to be there. Its text still lies in that guard's Downloads zone, so the refusal comes from
    // the search for an existing ancestor.
    const std::string noHome = "/" + m_root.filename().string() + "-noHome";
    const PathGuard nowhere(noHome, m_apps, {});
    EXPECT_EQ(described(nowhere.destinationRefusal(noHome + "/Downloads/x")), "missing")
        << "no ancestor below the root exists";

    // remove takes only an empty folder, which Caches still is in this test. The guard was built
    // before the swap and approved this same path above, so the folder is examined at each call
    // and not remembered from construction.
    fs::remove(m_root / "home/Library/Caches");
    fs::create_directory_symlink(m_root / "elsewhere", m_root / "home/Library/Caches");
    EXPECT_EQ(described(g.destinationRefusal(m_home + "/Library/Caches/gone/item")), "suspiciousPath")
        << "the nearest folder is a link";
}

// A string_view carries its length, so a row can hold a NUL byte.
struct ControlCase {
    std::string_view text;
    bool control;
};

// The edges are 1F, the last of the low controls, and the space in "plain name", 20, which passes.
// U+0085 is written as the bytes C2 85, neither of them below 20 nor equal to 7F, so it doesn't
// count, and accented letters pass for the same reason.
TEST(HasControlCharacters, CountsOnlyC0AndDelete) {
    const ControlCase cases[] = {
        {"", false},
        {"plain name", false},
        {"line\nfeed", true},
        {"tab\t", true},
        {std::string_view("nul\0", 4), true},
        {"\x1F", true},
        {"\x7F", true},
        {"next\xC2\x85line", false},  // U+0085, a C1 control
        {"line\xE2\x80\xA8sep", false},  // U+2028
        {"\xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD", false},
    };
    for (const ControlCase& c : cases) EXPECT_EQ(hasControlCharacters(c.text), c.control) << c.text;
}

} // namespace
} // namespace velmora
