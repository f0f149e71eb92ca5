/*
 * Tests which Library entries a catalogue gives to an application and which it offers as left
 * behind by a removed one. A test plants bundles with app() and data with entry(), builds a
 * catalogue over the same tree, and compares what related() or orphans() finds with a list written
 * out whole. The registry of the Mac is played by a callback, so the outcome rests on the planted
 * tree and the arguments. Later tests write Info.plist files that are damaged, cut off or too
 * long, and follow the identifier read from them through installed(), knownIdentifiers() and
 * orphans().
 */
#include "Apps/AppCatalog.h"

#include "Apps/LibraryNames.h"
#include "Files/Measure.h"
#include "Platform/PropertyList.h"
#include "Support/BinaryPlist.h"
#include "Support/ThrowawayTree.h"
#include "VelmoraCore/Apps/Bundles.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>
#include <nlohmann/json.hpp>

namespace velmora {
namespace {

using test::plantApp;
namespace fs = std::filesystem;

// These are compared word for word with the reason the catalogue gives, so a change of wording
// there needs the same change here. In the results expected below kSame goes with a certain entry,
// kPart with either kind, and the other four with entries that are not certain.
constexpr const char* kSame = "Stejný identifikátor";
constexpr const char* kData = "Data aplikace (nastavení, zprávy, projekty). Zkontroluj.";
constexpr const char* kPart = "Součást aplikace";
constexpr const char* kSimilar = "Podobný identifikátor, může patřit jiné aplikaci";
constexpr const char* kName = "Shoduje se jen jméno, zkontroluj";
constexpr const char* kGroup = "Sdílená složka, může ji používat i jiná aplikace";

class AppCatalogLibrary : public test::ThrowawayTree {
protected:
    void SetUp() override {
        ThrowawayTree::SetUp();
        fs::create_directories(m_root / "home/Library");
        fs::create_directories(m_root / "Applications");
    }

    // Each call builds a new catalogue over the tree, so a test can plant more between two
    // searches. The exclusions are the never-delete list, given as full paths.
    AppCatalog catalog(std::vector<std::string> exclusions = {}) const {
        return AppCatalog(PathGuard(path("home"), path("Applications"), std::move(exclusions)), path("Applications"),
                          path("Caskroom"));
    }

    // The name and identifier are set by hand as well as planted, so related() can be called
    // without listing the folders first. A second folder such as home/Applications lets two
    // applications have the same name.
    InstalledApp app(const std::string& name, const std::string& bundleId, const std::string& folder = "Applications") {
        InstalledApp made;
        made.path = plantApp(m_root / folder / (name + ".app"), bundleId);
        made.name = name;
        made.bundleId = bundleId;
        return made;
    }

    // An entry of the home's Library: a folder holding `blocks` blocks of data, or a file when it ends in ".plist".
    std::string entry(const std::string& relative, int blocks = 1) {
        const std::string name = "home/Library/" + relative;
        // The sizes decide the order of results: 3 blocks give 12288 bytes of data, 1 block 4096.
        // The suffix test is case-sensitive, and a .savedState entry becomes a folder.
        if (relative.ends_with(".plist")) return write(name, std::string(4096 * blocks, 'p'));
        write(name + "/data", std::string(4096 * blocks, 'd'));
        return path(name);
    }

    std::string library(const std::string& relative) const { return path("home/Library/" + relative); }
};

using Attribution = std::tuple<std::string, std::string, bool>;

std::set<Attribution> attributions(const std::vector<RelatedFile>& files) {
    std::set<Attribution> out;
    for (const RelatedFile& file : files) out.emplace(file.path, file.why, file.certain);
    return out;
}

// Example and Example Pro share the start of their identifiers, so this shows where the entries of
// one end and those of the other begin. A match must end at a dot: com.example.app.other is
// similar to com.example.app, com.example.application is not. Case does not count, as the bundle
// says App and the entries app.
TEST_F(AppCatalogLibrary, RelatedFilesByIdentifierAndComponents) {
    InstalledApp example = app("Example", "com.example.App");
    plantApp(example.path + "/Contents/Library/LoginItems/Helper.app", "com.example.app.LoginHelper");
    const InstalledApp pro = app("Example Pro", "com.example.app.pro");

    entry("Caches/com.example.app", 3);
    entry("Preferences/com.example.app.plist");
    entry("Containers/com.example.app", 2);
    entry("Saved Application State/com.example.app.savedState");
    entry("Caches/com.example.app.loginhelper");
    // No component with this identifier is planted; the ShipIt ending alone makes it a part of the
    // application.
    entry("Caches/com.example.app.ShipIt");
    entry("Application Support/com.example.app.LoginHelper");
    entry("Caches/com.example.app.other");
    entry("LaunchAgents/com.example.app.agent.plist");
    entry("Caches/com.example.application");
    entry("Caches/com.example.app.pro");
    // The longer identifier wins: this goes to Example Pro as similar, while prototype, which
    // merely starts with the letters pro, stays with Example.
    entry("Caches/com.example.app.pro.data");
    entry("Caches/com.example.app.prototype");
    entry("Group Containers/group.com.example.app");
    entry("Group Containers/ABCDE12345.com.example.app");
    entry("Group Containers/ABCDE12345.com.example.application");
    // Without group. or a prefix such as ABCDE12345. before the identifier, an entry of Group
    // Containers is not taken.
    entry("Group Containers/com.example.app");

    const std::vector<RelatedFile> found = catalog().related(example, {example, pro});
    EXPECT_EQ(attributions(found), (std::set<Attribution>{
                                       {library("Caches/com.example.app"), kSame, true},
                                       {library("Preferences/com.example.app.plist"), kSame, true},
                                       {library("Containers/com.example.app"), kData, false},
                                       {library("Saved Application State/com.example.app.savedState"), kSame, true},
                                       {library("Caches/com.example.app.loginhelper"), kPart, true},
                                       {library("Caches/com.example.app.ShipIt"), kPart, true},
                                       {library("Application Support/com.example.app.LoginHelper"), kPart, false},
                                       {library("Caches/com.example.app.other"), kSimilar, false},
                                       {library("Caches/com.example.app.prototype"), kSimilar, false},
                                       {library("LaunchAgents/com.example.app.agent.plist"), kSimilar, false},
                                       {library("Group Containers/group.com.example.app"), kGroup, false},
                                       {library("Group Containers/ABCDE12345.com.example.app"), kGroup, false},
                                   }));
    // Sizes must agree with measure() on the same path. For the order, true > false: a certain
    // entry may stand before an uncertain one whatever their sizes, and within one kind the size
    // must not grow.
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].bytes, measure(found[i].path).bytes) << found[i].path;
        if (i == 0) continue;
        const RelatedFile& before = found[i - 1];
        EXPECT_TRUE(before.certain > found[i].certain ||
                    (before.certain == found[i].certain && before.bytes >= found[i].bytes))
            << "certain first, then larger first: " << before.path << " before " << found[i].path;
    }
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front().path, library("Caches/com.example.app")) << "the largest certain entry";

    // The companion's own files are its own.
    EXPECT_EQ(attributions(catalog().related(pro, {example, pro})),
              (std::set<Attribution>{{library("Caches/com.example.app.pro"), kSame, true},
                                     {library("Caches/com.example.app.pro.data"), kSimilar, false}}));
}

// No entry carries the identifier net.maker.toolbox, so whatever is found comes from the name
// Tool. It counts in Application Support, Caches and Logs, in any case of letters, but not in
// Preferences or Containers.
TEST_F(AppCatalogLibrary, RelatedFilesByNameOnlyWhereAllowed) {
    const InstalledApp tool = app("Tool", "net.maker.toolbox");
    const InstalledApp ap = app("Ap", "net.maker.ap");
    entry("Application Support/Tool");
    entry("Caches/tool");
    entry("Logs/TOOL");
    entry("Preferences/Tool.plist");
    entry("Containers/Tool");
    entry("Caches/Ap");
    EXPECT_EQ(attributions(catalog().related(tool, {tool, ap})),
              (std::set<Attribution>{{library("Application Support/Tool"), kName, false},
                                     {library("Caches/tool"), kName, false},
                                     {library("Logs/TOOL"), kName, false}}));
    EXPECT_TRUE(catalog().related(ap, {tool, ap}).empty()) << "names under 4 characters never match";

    // With a second Tool installed the name no longer tells whose the entries are, so the first
    // one loses the three found above.
    const InstalledApp namesake = app("Tool", "org.other.tool", "home/Applications");
    EXPECT_TRUE(catalog().related(tool, {tool, namesake}).empty()) << "another application has the same name";
}

// maker.toolkit is too general to attribute an entry by, even one that bears it exactly. The
// application still gets the entry with its name.
TEST_F(AppCatalogLibrary, GeneralIdentifierMatchesByNameOnly) {
    const InstalledApp tool = app("Toolkit", "maker.toolkit");
    entry("Caches/maker.toolkit");
    entry("Caches/Toolkit");
    entry("Group Containers/group.maker.toolkit");
    EXPECT_EQ(attributions(catalog().related(tool, {tool})),
              (std::set<Attribution>{{library("Caches/Toolkit"), kName, false}}));
}

// The two identifiers differ in case alone and so count as one. Removing either application must
// not take what the other still uses, so both get nothing.
TEST_F(AppCatalogLibrary, SharedIdentifierOrRefusedPathsGiveNothing) {
    const InstalledApp first = app("Twin", "com.example.twin");
    const InstalledApp second = app("Twin", "COM.example.Twin", "home/Applications");
    entry("Caches/com.example.twin");
    entry("Preferences/com.example.twin.plist");
    EXPECT_TRUE(catalog().related(first, {first, second}).empty());
    EXPECT_TRUE(catalog().related(second, {first, second}).empty());

    EXPECT_EQ(attributions(catalog({library("Caches/com.example.twin")}).related(first, {first})),
              (std::set<Attribution>{{library("Preferences/com.example.twin.plist"), kSame, true}}))
        << "a never-delete entry is left out";
}

TEST_F(AppCatalogLibrary, EmptyLibraryGivesNothing) {
    const InstalledApp example = app("Example", "com.example.app");
    EXPECT_TRUE(catalog().related(example, {example}).empty());
    EXPECT_EQ(catalog().orphans({}, {}, [](const std::string&) { return false; }), Leftovers{});
}

// Entries are grouped under the first two parts of their identifier: com.gone.app in Caches and in
// Preferences becomes one group, com.gone. No identifier is known and the registry callback denies
// whatever it is asked, so the entries are offered.
TEST_F(AppCatalogLibrary, LeftoversGroupedByVendorLargestFirst) {
    entry("Caches/com.gone.app");
    entry("Preferences/com.gone.app.plist");
    entry("Application Support/net.vanished.Editor", 4);
    entry("Caches/com.ap.tool");                       // "Ap" is too short to count as an installed name

    std::vector<std::string> asked;
    const auto exists = [&](const std::string& identifier) {
        asked.push_back(identifier);
        return false;
    };
    const std::vector<Orphan> found = catalog().orphans({}, {"Ap"}, exists).groups;
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].bundleId, "net.vanished");
    EXPECT_EQ(found[0].files, (std::vector<RelatedFile>{{library("Application Support/net.vanished.Editor"),
                                                         "Aplikace net.vanished.editor na Macu není", false,
                                                         measure(library("Application Support/net.vanished.Editor")).bytes}}));
    // Four blocks put net.vanished first. Which of the other two follows is left open, so com.gone
    // is looked for in both places.
    const Orphan& gone = found[1].bundleId == "com.gone" ? found[1] : found[2];
    ASSERT_EQ(gone.bundleId, "com.gone");
    ASSERT_EQ(gone.files.size(), 2u);
    EXPECT_EQ(gone.files[0].path, library("Caches/com.gone.app")) << "in the order found";
    EXPECT_EQ(gone.files[1].path, library("Preferences/com.gone.app.plist"));
    EXPECT_EQ(gone.files[1].why, "Aplikace com.gone.app na Macu není");
    EXPECT_FALSE(gone.files[0].certain);
    EXPECT_EQ(gone.bytes(), gone.files[0].bytes + gone.files[1].bytes);
    EXPECT_GE(found[0].bytes(), found[1].bytes());
    EXPECT_GE(found[1].bytes(), found[2].bytes());
}

// The entries are kept back by different rules, and the registry sees just those that pass the
// tests of their text. An entry added for a new rule must pass the other ones, or they would hide
// whether the new rule works.
TEST_F(AppCatalogLibrary, LeftoversSkipWhatIsAccountedFor) {
    entry("Caches/com.google.Chrome");                 // a vendor of shared software
    entry("Caches/com.known.thing");                   // the vendor of an identifier on the Mac
    entry("Caches/group.com.gone.shared");
    entry("Caches/com.tolvar.velmora.cache");
    entry("Caches/com.user.script");
    entry("Caches/com.acme.zephyr.agent");             // part of an installed application's name
    entry("Caches/com.acme.Ze-phyr");                  // the same, compacted
    entry("Caches/com.registered.app");                // registered elsewhere on the Mac
    entry("Caches/com.parent.app.agent.x");            // its application is registered
    entry("Caches/com.middle.app.agent.x");            // its helper is registered
    entry("LaunchAgents/com.gone.agent.plist");        // never searched for leftovers
    entry("Caches/com.apple.something");               // Apple's own
    entry("Caches/gone.app");                          // too few parts
    entry("Caches/toolong.gone.app");                  // no reverse-DNS first part
    entry("Caches/com.odd name.app");                  // not specific
    entry("Caches/com.excluded.app");                  // on the never-delete list

    std::vector<std::string> asked;
    const auto exists = [&](const std::string& identifier) {
        asked.push_back(identifier);
        return identifier == "com.registered.app" || identifier == "com.parent.app" ||
               identifier == "com.middle.app.agent";
    };
    // com.Known.Other covers com.known.thing through the shared vendor, whatever the case of
    // letters.
    const std::vector<Orphan> found = catalog({library("Caches/com.excluded.app")})
                                          .orphans({"com.Known.Other"}, {"Zephyr", "Ap"}, exists)
                                          .groups;
    // The message is built when the expectation fails, so front() is not reached on an empty list.
    EXPECT_TRUE(found.empty()) << found.front().bundleId;
    std::ranges::sort(asked);
    // For com.parent.app.agent.x the whole identifier is asked about and com.parent.app, whose yes
    // ends the search: com.parent.app.agent is not in the list. For com.middle.app.agent.x the
    // registry denies com.middle.app, so com.middle.app.agent comes up too. com.excluded.app is
    // asked about although it is on the never-delete list, so that list does not spare the
    // question.
    EXPECT_EQ(asked, (std::vector<std::string>{"com.excluded.app", "com.middle.app", "com.middle.app.agent",
                                               "com.middle.app.agent.x", "com.parent.app", "com.parent.app.agent.x",
                                               "com.registered.app"}))
        << "the registry is asked only after every text test";
}

// {"CFBundleIdentifier": identifier, "Broken": text that is not UTF-8}, binary.
std::string binaryDamagedBeside(const std::string& identifier) {
    // The literals are split because a hex escape swallows the hex digits after it: \x12 and the C
    // of CFBundleIdentifier would read as one escape, and so would \x56 and the B of Broken. The
    // first literal has its length given, 9, since it holds zero bytes. 0x12 is 18, the length of
    // the key.
    return test::binaryPlist({std::string("\xD2\x00\x01\x00\x03\x00\x02\x00\x04", 9), "\x5F\x10\x12" "CFBundleIdentifier",
                              "\x5F\x10" + std::string(1, static_cast<char>(identifier.size())) + identifier,
                              "\x56" "Broken", "\x51\xFF"});
}

// The dictionary is left open: the caller adds the end, sound or damaged.
std::string xmlStart(const std::string& identifier) {
    return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>" + identifier +
           "</string>";
}

// The keys the usual tools write before the identifier (they sort them by
// name): a text, a nested dictionary holding a key of the same name, a text
// that reads like an identifier, data and a number. Only the top
// dictionary's own CFBundleIdentifier names the bundle.
std::string xmlStartAfterOtherKeys(const std::string& identifier) {
    // Taking either wrong text shows up. com.gone.app from the nested dictionary would hold back
    // the leftover com.gone.app, and com.vexa.launcher would be listed in place of
    // com.vexa.studio, though its vendor protects the same entries.
    return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
           "<key>CFBundleDevelopmentRegion</key><string>cs</string>"
           "<key>CFBundleDocumentTypes</key><array><dict><key>CFBundleIdentifier</key>"
           "<string>com.gone.app</string></dict></array>"
           "<key>CFBundleExecutable</key><string>com.vexa.launcher</string>"
           "<key>CFBundleIconFile</key><data>AAEC</data>"
           "<key>CFBundleIconVersion</key><integer>2</integer>"
           "<key>CFBundleIdentifier</key><string>" +
           identifier + "</string>";
}

// One ASCII text object of a binary list.
std::string binaryAsciiText(const std::string& text) {
    // A length below 15 fits in the low four bits of the marker: cs gives 0x52. The value 15 there
    // means that the length follows, so com.vexa.studio, 15 characters long, takes the second form
    // with 0x0F as its length byte. That one byte limits a text to 255 characters.
    if (text.size() < 15) return static_cast<char>(0x50 | text.size()) + text;
    return "\x5F\x10" + std::string(1, static_cast<char>(text.size())) + text;
}

// A binary list whose top dictionary holds `entries` in this order, each
// value an object already encoded.
std::string binaryDictionary(const std::vector<std::pair<std::string, std::string>>& entries) {
    // The count sits in the low four bits, so at most 14 entries can be given; 15 has another
    // meaning there, as for texts.
    std::string top(1, static_cast<char>(0xD0 | entries.size()));
    std::vector<std::string> objects{""};
    for (const auto& [key, value] : entries) objects.push_back(binaryAsciiText(key));
    for (const auto& [key, value] : entries) objects.push_back(value);
    // Keys come first, then values, so the references simply count up from 1, place 0 being the
    // dictionary's own: three entries give keys 1 to 3 and values 4 to 6, two bytes each.
    for (std::size_t i = 1; i < objects.size(); ++i) test::appendBigEndian(top, i, 2);
    objects.front() = top;
    return test::binaryPlist(objects);
}

// listedAs has three meanings: an identifier, an empty text for an application listed without one,
// and nothing for a bundle that stays out of the list. The second holds back the leftovers, the
// third does not. contents is called in the test body, so the long lists are not built with the
// table.
struct InfoPlistCase {
    const char* rule;
    std::function<std::optional<std::string>()> contents;  // nothing: the bundle has no Info.plist
    std::optional<std::string> listedAs;                   // the identifier listed; nothing: not listed
    std::set<std::string> offered;                          // the leftovers offered, relative to the Library
};

// What is offered while the application is listed, or not listed at all.
const std::set<std::string> kGoneOnly{"Caches/com.gone.app"};
const std::set<std::string> kNothing{};
const std::set<std::string> kEveryEntry{"Caches/com.vexa.studio", "Application Support/com.vexa.studio",
                                        "Caches/com.gone.app"};

// GoogleTest finds this through the type's namespace and prints the rule in place of the case's
// bytes.
void PrintTo(const InfoPlistCase& c, std::ostream* out) { *out << c.rule; }

// AppCatalogLibrary already derives from Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in Test a second time.
class InstalledWithADamagedInfoPlist : public AppCatalogLibrary, public ::testing::WithParamInterface<InfoPlistCase> {};

// An application whose Info.plist cannot be read whole is still on the Mac:
// it is listed with the identifier read as far as its list allows, and its
// data is never offered as a leftover of a removed application. When no
// identifier can be had at all, any entry could be its data, so no leftovers
// are offered while it is installed. Its name ("Studio Pro") matches none
// of its entries, so only the identifier can keep them. Apple's and this
// app's own bundles stay unlisted however their identifier is read; the
// entries of com.vexa.studio then belong to no installed application.
TEST_P(InstalledWithADamagedInfoPlist, IsListedAndLeavesNothingOfItsOwnOffered) {
    const InfoPlistCase& c = GetParam();
    if (const auto contents = c.contents()) write("Applications/Studio Pro.app/Contents/Info.plist", *contents);
    else fs::create_directories(path("Applications/Studio Pro.app/Contents"));
    plantApp(m_root / "Applications/Steady.app", "org.steady.app");
    entry("Caches/com.vexa.studio");
    entry("Application Support/com.vexa.studio");
    entry("Caches/com.gone.app");

    const AppCatalog apps = catalog();
    std::map<std::string, std::string> listed;
    std::vector<std::string> names;
    for (const InstalledApp& app : apps.installed([](const std::string&) { return std::nullopt; })) {
        listed.emplace(app.name, app.bundleId);
        names.push_back(app.name);
    }
    std::map<std::string, std::string> expected{{"Steady", "org.steady.app"}};
    if (c.listedAs) expected.emplace("Studio Pro", *c.listedAs);
    EXPECT_EQ(listed, expected);

    const std::set<std::string> known = AppCatalog::knownIdentifiers(apps.dirs);
    const Leftovers found = apps.orphans(known, names, [](const std::string&) { return false; });
    std::set<std::string> offered;
    for (const Orphan& group : found.groups)
        for (const RelatedFile& file : group.files) offered.insert(file.path);
    std::set<std::string> expectedOffered;
    for (const std::string& relative : c.offered) expectedOffered.insert(library(relative));
    EXPECT_EQ(offered, expectedOffered);
    // An empty listedAs is an application without an identifier; a missing one is a bundle left
    // unlisted, which must not be reported here.
    const bool unidentified = c.listedAs && c.listedAs->empty();
    EXPECT_EQ(found.unidentified,
              unidentified ? std::vector<std::string>{path("Applications/Studio Pro.app")} : std::vector<std::string>{})
        << "the bundle that keeps the leftovers back is named";
}

// Each rule becomes part of a test's name, so it must be unique and hold only letters, digits and
// underscores. XML is read from the front and can give the identifier before the damage; a binary
// list needs its end to be read at all. The forms with other keys first put texts before the
// identifier that could be mistaken for it.
INSTANTIATE_TEST_SUITE_P(Forms, InstalledWithADamagedInfoPlist, ::testing::Values(
    InfoPlistCase{"soundList", [] { return xmlStart("com.vexa.studio") + "</dict></plist>"; }, "com.vexa.studio", kGoneOnly},
    InfoPlistCase{"xmlCutOffAfterTheIdentifier",
                  [] { return xmlStart("com.vexa.studio") + "<key>CFBundleShortVersionString</key><str"; },
                  "com.vexa.studio", kGoneOnly},
    InfoPlistCase{"xmlDamagedAfterTheIdentifier",
                  [] { return xmlStart("com.vexa.studio") + "<key>Expires</key><date>4001-13-01</date></dict></plist>"; },
                  "com.vexa.studio", kGoneOnly},
    InfoPlistCase{"xmlLongerThanTheReadLimit",
                  [] {
                      return xmlStart("com.vexa.studio") + "<key>Padding</key><data>" +
                             std::string(kPlistReadLimit, 'A') + "</data></dict></plist>";
                  },
                  "com.vexa.studio", kGoneOnly},
    InfoPlistCase{"binaryDamagedBesideTheIdentifier", [] { return binaryDamagedBeside("com.vexa.studio"); },
                  "com.vexa.studio", kGoneOnly},
    InfoPlistCase{"binaryCutOffAfterTheIdentifier",
                  [] {
                      const std::string whole = binaryDamagedBeside("com.vexa.studio");
                      // The identifier's bytes are still in what remains, but a binary list keeps
                      // the table of its objects at the end, and that is cut off.
                      return whole.substr(0, whole.find("Broken"));
                  },
                  "", kNothing},
    InfoPlistCase{"xmlCutOffInsideTheIdentifier",
                  [] { return std::string("<plist><dict><key>CFBundleIdentifier</key><str"); }, "", kNothing},
    InfoPlistCase{"identifierOfAnotherKind",
                  [] { return std::string("<plist><dict><key>CFBundleIdentifier</key><integer>7</integer>"); }, "",
                  kNothing},
    InfoPlistCase{"noInfoPlist", [] { return std::optional<std::string>(); }, "", kNothing},
    InfoPlistCase{"soundListOtherKeysFirst",
                  [] { return xmlStartAfterOtherKeys("com.vexa.studio") + "</dict></plist>"; }, "com.vexa.studio",
                  kGoneOnly},
    InfoPlistCase{"xmlCutOffAfterTheIdentifierOtherKeysFirst",
                  [] { return xmlStartAfterOtherKeys("com.vexa.studio") + "<key>CFBundleName</key><str"; },
                  "com.vexa.studio", kGoneOnly},
    InfoPlistCase{"xmlDamagedAfterTheIdentifierOtherKeysFirst",
                  [] {
                      // The date has a month 13, which makes the list invalid after the identifier
                      // has been read.
                      return xmlStartAfterOtherKeys("com.vexa.studio") +
                             "<key>Expires</key><date>4001-13-01</date></dict></plist>";
                  },
                  "com.vexa.studio", kGoneOnly},
    InfoPlistCase{"xmlLongerThanTheReadLimitOtherKeysFirst",
                  [] {
                      return xmlStartAfterOtherKeys("com.vexa.studio") + "<key>Padding</key><data>" +
                             std::string(kPlistReadLimit, 'A') + "</data></dict></plist>";
                  },
                  "com.vexa.studio", kGoneOnly},
    InfoPlistCase{"xmlIdentifierBeyondTheReadLimit",
                  [] {
                      // The list itself is sound; the identifier merely lies behind the limit, so
                      // the bundle counts as unidentified.
                      return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Padding</key><data>" +
                             std::string(kPlistReadLimit, 'A') +
                             "</data><key>CFBundleIdentifier</key><string>com.vexa.studio</string></dict></plist>";
                  },
                  "", kNothing},
    InfoPlistCase{"binarySoundOtherKeysFirst",
                  [] {
                      return binaryDictionary({{"CFBundleDevelopmentRegion", binaryAsciiText("cs")},
                                               {"CFBundleExecutable", binaryAsciiText("com.vexa.launcher")},
                                               {"CFBundleIdentifier", binaryAsciiText("com.vexa.studio")}});
                  },
                  "com.vexa.studio", kGoneOnly},
    InfoPlistCase{"binaryDamagedBesideTheIdentifierOtherKeysFirst",
                  [] {
                      // The damaged value stands before the identifier here, so reading must carry
                      // on past it.
                      return binaryDictionary({{"CFBundleDevelopmentRegion", binaryAsciiText("cs")},
                                               {"Broken", "\x51\xFF"},
                                               {"CFBundleExecutable", binaryAsciiText("com.vexa.launcher")},
                                               {"CFBundleIdentifier", binaryAsciiText("com.vexa.studio")}});
                  },
                  "com.vexa.studio", kGoneOnly},
    InfoPlistCase{"appleIdentifierCutOff", [] { return xmlStart("com.apple.Studio") + "<key>Ver"; }, std::nullopt,
                  kEveryEntry},
    InfoPlistCase{"ownIdentifierDamagedBeside", [] { return binaryDamagedBeside("com.sorvanto.app"); }, std::nullopt,
                  kEveryEntry}),
    [](const ::testing::TestParamInfo<InfoPlistCase>& info) { return std::string(info.param.rule); });

// Leftovers are held back while any bundle of the searched folders names
// no identifier, and the search says which: each of them, whether it has no
// Info.plist or a sound one without the key, in the order of the folders.
// Once each names one, the same Library gives its leftovers again.
TEST_F(AppCatalogLibrary, LeftoversHeldBackNameEveryBundleWithoutAnIdentifier) {
    fs::create_directories(path("Applications/Bez Info.app/Contents"));
    plantApp(m_root / "Applications/Steady.app", "org.steady.app");
    const std::string keyless = test::plantBundle(m_root / "home/Applications/Nástroje/Bez klíče.app",
                                                  {{"CFBundleName", "Bez klíče"}, {"CFBundleShortVersionString", "2"}});
    entry("Caches/com.gone.app");
    // Known identifiers and names stay the same in both searches, so the change in the outcome can
    // come from the bundles on disk alone.
    const auto search = [&] { return catalog().orphans({"org.steady.app"}, {"Steady"}, [](const std::string&) {
        return false;
    }); };

    const Leftovers held = search();
    EXPECT_TRUE(held.groups.empty());
    EXPECT_EQ(held.unidentified, (std::vector<std::string>{path("Applications/Bez Info.app"), keyless}));

    // The new identifiers have nothing in common with com.gone.app, which therefore stays a
    // leftover and is offered once no bundle lacks an identifier.
    plantApp(m_root / "Applications/Bez Info.app", "org.bezinfo.app");
    plantApp(keyless, "org.bezklice.app");
    const Leftovers offered = search();
    EXPECT_TRUE(offered.unidentified.empty());
    ASSERT_EQ(offered.groups.size(), 1u);
    EXPECT_EQ(offered.groups[0].files.at(0).path, library("Caches/com.gone.app"));
}

// Files offered with an application for its uninstall are attributed by an
// identifier only as a list read whole names it. One read as far as a
// damaged Info.plist allows may be wrong (a cut or garbled list can give
// another text of the list), and what it finds would be offered, the
// certain files ticked: it only keeps leftovers back. The application is
// then matched by its name alone, as one without a specific identifier is.
TEST_F(AppCatalogLibrary, RelatedFilesNeedAnIdentifierFromAListReadWhole) {
    entry("Caches/com.vexa.studio");
    entry("Preferences/com.vexa.studio.plist");
    entry("Caches/com.vexa.studio.helper");
    entry("Caches/Studio");
    const auto relatedOf = [&](const std::string& contents) {
        write("Applications/Studio.app/Contents/Info.plist", contents);
        InstalledApp studio;
        studio.path = path("Applications/Studio.app");
        studio.name = "Studio";
        // The identifier is given as if the listing had read it, even where the list is damaged:
        // related() has to look at the Info.plist itself to refuse it.
        studio.bundleId = "com.vexa.studio";
        return attributions(catalog().related(studio, {studio}));
    };
    const std::set<Attribution> byNameOnly{{library("Caches/Studio"), kName, false}};
    EXPECT_EQ(relatedOf(xmlStart("com.vexa.studio") + "<key>CFBundleVersion</key><str"), byNameOnly) << "cut off";
    EXPECT_EQ(relatedOf(binaryDamagedBeside("com.vexa.studio")), byNameOnly) << "damaged beside the key";
    EXPECT_EQ(relatedOf(xmlStart("com.vexa.studio") + "<key>Padding</key><data>" + std::string(kPlistReadLimit, 'A') +
                        "</data></dict></plist>"),
              byNameOnly)
        << "longer than the read limit";

    // A component whose own list is damaged does not make its entries certain.
    write("Applications/Studio.app/Contents/XPCServices/Helper.xpc/Contents/Info.plist",
          xmlStart("com.vexa.studio.helper") + "<key>CFBundleVersion</key><str");
    // The helper's entry begins with the application's identifier, so it is still found, but as
    // similar; a sound list of the component would make it a certain part, like the login helper's
    // cache in the first test. The entry with the name Studio is found beside those with the
    // identifier.
    EXPECT_EQ(relatedOf(xmlStart("com.vexa.studio") + "</dict></plist>"),
              (std::set<Attribution>{{library("Caches/com.vexa.studio"), kSame, true},
                                     {library("Preferences/com.vexa.studio.plist"), kSame, true},
                                     {library("Caches/com.vexa.studio.helper"), kSimilar, false},
                                     {library("Caches/Studio"), kName, false}}))
        << "a sound list of the application itself";
}

struct PrefixCase {
    const char* identifier;
    const char* prefix;
    friend std::ostream& operator<<(std::ostream& out, const PrefixCase& c) {
        return out << '"' << c.identifier << '"';
    }
};

class VendorPrefix : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(VendorPrefix, FirstTwoNonEmptyParts) {
    EXPECT_EQ(vendorPrefix(GetParam().identifier), GetParam().prefix) << GetParam().identifier;
}

// Empty parts are skipped, so ..org..x.y gives org and x, and y no longer counts. With fewer than
// two parts, what there is comes back: solo stays solo, and com. gives com without its dot.
INSTANTIATE_TEST_SUITE_P(Rules, VendorPrefix, ::testing::Values(
    PrefixCase{"com.example.app", "com.example"}, PrefixCase{"com.example", "com.example"},
    PrefixCase{"solo", "solo"}, PrefixCase{"", ""}, PrefixCase{"..org..x.y", "org.x"},
    PrefixCase{"com.", "com"}));

} // namespace
} // namespace velmora
