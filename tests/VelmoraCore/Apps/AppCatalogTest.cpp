/*
 * Plants application bundles in a throw-away tree and checks what AppCatalog reports about them,
 * from names and sources to sizes, last use and refusals. The fixture lays out a home, an
 * Applications folder and a Caskroom path under one root; a test writes its bundles there and then
 * asks a catalog built over those paths. The full listing is compared in order, so sorting is
 * checked along with contents. The last test covers the static identifier search, which takes its
 * folders as arguments.
 */
#include "Apps/AppCatalog.h"

#include "Files/Measure.h"
#include "Support/ThrowawayTree.h"
#include "VelmoraCore/Apps/Bundles.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <map>

namespace velmora {
namespace {

using test::plantApp;
using test::plantBundle;
namespace fs = std::filesystem;

class AppCatalogInstalled : public test::ThrowawayTree {
protected:
    void SetUp() override {
        ThrowawayTree::SetUp();
        fs::create_directories(m_root / "home/Applications");
        fs::create_directories(m_root / "Applications");
    }

    // The guard's home matters as much as the folder argument: the catalog looks in that folder
    // and in Applications under the home, as the dirs check further down shows.
    AppCatalog catalog() const {
        return AppCatalog(PathGuard(path("home"), path("Applications"), {}), path("Applications"), path("Caskroom"));
    }

    static std::vector<InstalledApp> listed(const AppCatalog& catalog) {
        return catalog.installed([](const std::string&) { return std::nullopt; });
    }
};

// Holds just the text fields, so one comparison covers the whole list and a mismatch prints
// readable lines; path, size and refusal are checked apart from it.
struct Summary {
    std::string name, bundleId, version, source;
    friend bool operator==(const Summary&, const Summary&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Summary& s) {
        return out << s.name << " " << s.bundleId << " " << s.version << " " << s.source;
    }
};

std::vector<Summary> summaries(const std::vector<InstalledApp>& apps) {
    std::vector<Summary> out;
    for (const InstalledApp& app : apps) out.push_back({app.name, app.bundleId, app.version, app.source});
    return out;
}

TEST_F(AppCatalogInstalled, ListsTheUsersApplicationsWithTheirSource) {
    const fs::path apps = m_root / "Applications";
    plantApp(apps / "Zephyr.app", "com.example.zephyr", "2.1");
    plantApp(apps / "Utilities/Tool.app", "com.example.tool");
    plantApp(apps / "Store.app", "com.example.store", "5");
    write("Applications/Store.app/Contents/_MASReceipt/receipt");
    plantApp(apps / "Other.app", "com.example.other", "1.0");
    // Applegate shares the letters of com.apple but is still listed, because the Apple prefix ends
    // at a dot. COM.APPLE.Shouting below is left out, so that prefix is compared without letter
    // case.
    plantApp(apps / "Applegate.app", "com.applegate.tool", "3");
    // Differs only in letter case from the identifier of Sorvanto.app below, which is left out:
    // that one is matched exactly.
    plantApp(apps / "Cased.app", "com.Sorvanto.App", "1");
    plantApp(apps / "Alpha.app", "com.example.alpha.big", "1");
    plantApp(m_root / "home/Applications/alpha.app", "com.example.alpha.small", "1");
    plantBundle(apps / "Numbered.app", {{"CFBundleName", "Numbered"}});
    // Numbers in place of text count as absent, giving an empty identifier and the version "?";
    // Odd.app below loses only its version that way.
    write("Applications/Numbered2.app/Contents/Info.plist",
          "<plist><dict><key>CFBundleIdentifier</key><integer>1</integer>"
          "<key>CFBundleShortVersionString</key><integer>2</integer></dict></plist>");
    write("Applications/NoPlist.app/Contents/MacOS/NoPlist");
    plantApp(apps / "Safari.app", "com.apple.Safari");
    plantApp(apps / "Shouting.app", "COM.APPLE.Shouting");
    plantApp(apps / "Sorvanto.app", "com.sorvanto.app");
    plantApp(apps / "Velmora.app", "cz.tolvar.velmora");
    write("Applications/Odd.app/Contents/Info.plist",
          "<plist><dict><key>CFBundleIdentifier</key><string>com.example.odd</string>"
          "<key>CFBundleShortVersionString</key><real>1.5</real></dict></plist>");

    // A matching file name two levels below the Caskroom is what marks Zephyr as coming from
    // Homebrew.
    write("Caskroom/zephyr/2.1/Zephyr.app/Contents/Info.plist");
    write("Caskroom/store/5/Store.app");       // a receipt wins over a cask
    write("Caskroom/other/1.0/other.app");     // only the exact file name counts
    write("Caskroom/tool/latest/Tool.APP");

    const std::vector<InstalledApp> found = listed(catalog());
    // Names sort without letter case, so alpha from the home folder stands before Applegate; plain
    // byte order would put it last.
    EXPECT_EQ(summaries(found), (std::vector<Summary>{
                                    {"Alpha", "com.example.alpha.big", "1", "Mimo App Store"},
                                    {"alpha", "com.example.alpha.small", "1", "Mimo App Store"},
                                    {"Applegate", "com.applegate.tool", "3", "Mimo App Store"},
                                    {"Cased", "com.Sorvanto.App", "1", "Mimo App Store"},
                                    {"NoPlist", "", "?", "Mimo App Store"},
                                    {"Numbered", "", "?", "Mimo App Store"},
                                    {"Numbered2", "", "?", "Mimo App Store"},
                                    {"Odd", "com.example.odd", "?", "Mimo App Store"},
                                    {"Other", "com.example.other", "1.0", "Mimo App Store"},
                                    {"Store", "com.example.store", "5", "App Store"},
                                    {"Tool", "com.example.tool", "?", "Mimo App Store"},
                                    {"Zephyr", "com.example.zephyr", "2.1", "Homebrew"},
                                }));
    for (const InstalledApp& app : found) {
        // The refusal is dereferenced only in the failure message, which is built only when one is
        // present.
        EXPECT_FALSE(app.refusal) << app.path << ": " << app.refusal->technicalDescription();
        EXPECT_EQ(app.bytes, measure(app.path).bytes) << app.path;
        EXPECT_GT(app.bytes, 0) << app.path;
    }
    EXPECT_EQ(found[1].path, path("home/Applications/alpha.app"));
    EXPECT_EQ(found[10].path, path("Applications/Utilities/Tool.app")) << "listed, not resolved";
}

TEST_F(AppCatalogInstalled, AsksTheLastUsedLookupOncePerBundle) {
    plantApp(m_root / "Applications/Used.app", "com.example.used");
    plantApp(m_root / "Applications/Unused.app", "com.example.unused");
    const Date when = *dateFromReferenceSeconds(700'000'000);
    std::map<std::string, int> asked;
    const auto found = catalog().installed([&](const std::string& bundle) -> std::optional<Date> {
        ++asked[bundle];
        if (bundle.ends_with("/Used.app")) return when;
        return std::nullopt;
    });
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].name, "Unused");
    EXPECT_FALSE(found[0].lastUsed);
    EXPECT_EQ(found[1].lastUsed, when);
    // The keys are the very paths reported in the list, so a second query for a bundle would show
    // as 2 and a query for another path as an extra entry.
    EXPECT_EQ(asked, (std::map<std::string, int>{{found[0].path, 1}, {found[1].path, 1}}));
}

TEST_F(AppCatalogInstalled, ListsARefusedBundleWithItsRefusal) {
    if (!test::runningAsRoot()) GTEST_SKIP() << "needs root to give a bundle to another user";
    const std::string bundle = plantApp(m_root / "Applications/Theirs.app", "com.example.theirs");
    // lchown changes the bundle folder alone and not the files inside, so the owner of the top
    // folder is enough for a refusal.
    ASSERT_EQ(::lchown(bundle.c_str(), 65534, 65534), 0);
    const auto found = listed(catalog());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].refusal, Refusal::otherOwner());
}

TEST_F(AppCatalogInstalled, NothingToListGivesNothing) {
    EXPECT_TRUE(listed(catalog()).empty());
    // The folders above exist but are empty, these are absent from disk; both give an empty list.
    const AppCatalog missing(PathGuard(path("nohome"), path("noapps"), {}), path("noapps"), path("nocasks"));
    EXPECT_EQ(missing.dirs, (std::vector<std::string>{path("noapps"), path("nohome") + "/Applications"}));
    EXPECT_TRUE(listed(missing).empty());
}

TEST_F(AppCatalogInstalled, KnownIdentifiersCoverEveryFolderAndComponent) {
    plantApp(m_root / "Applications/Mail.app", "com.example.Mail");
    plantApp(m_root / "Applications/Mail.app/Contents/XPCServices/Render.xpc", "com.example.Mail.Render");
    plantApp(m_root / "System/Utilities/Console.app", "com.apple.Console");
    plantApp(m_root / "Unlisted/Hidden.app", "com.example.hidden");
    // Apple's Console counts here, though installed() leaves such bundles out. Missing adds
    // nothing, and Hidden.app is absent because its folder was not passed.
    EXPECT_EQ(AppCatalog::knownIdentifiers({path("Applications"), path("System"), path("Missing")}),
              (std::set<std::string>{"com.example.Mail", "com.example.Mail.Render", "com.apple.Console"}));
}

} // namespace
} // namespace velmora
