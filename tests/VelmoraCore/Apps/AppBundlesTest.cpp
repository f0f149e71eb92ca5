/*
 * Checks which bundles a folder search yields, which identifiers a bundle and its components
 * carry, and how an entry's name is normalised. The first two run on real folders planted under
 * m_root, the last on a table of names. Expected results are written out whole, so a bundle or
 * identifier too many fails a test just as a missing one does.
 */
#include "Apps/AppBundles.h"

#include "Apps/LibraryNames.h"
#include "Support/ThrowawayTree.h"
#include "VelmoraCore/Apps/Bundles.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace velmora {
namespace {

using test::plantApp;
using test::plantBundle;
namespace fs = std::filesystem;

class AppBundles : public test::ThrowawayTree {
protected:
    // appBundles() is not held to an order here, so its result is sorted by bytes before it is
    // compared with a fixed list.
    std::vector<std::string> sortedBundles(const std::string& folder) {
        std::vector<std::string> bundles = appBundles(folder);
        std::ranges::sort(bundles);
        return bundles;
    }
};

// The first level takes a visible, real folder with the suffix; one level down the name alone
// decides, so a hidden bundle and a plain file count there. What is left out lies two levels down,
// is hidden, sits in a hidden folder, is a file or a link, or writes the suffix in capitals.
TEST_F(AppBundles, TakesBundlesOneSubFolderDeepAndFollowsNoLink) {
    const fs::path apps = m_root / "Applications";
    plantApp(apps / "Zephyr.app", "com.example.zephyr");
    plantApp(apps / "Utilities/Tool.app", "com.example.tool");
    plantApp(apps / "Utilities/.Quiet.app", "com.example.quiet");    // no test below the first level
    write("Applications/Utilities/Readme.app", "a file, yet taken by name");
    plantApp(apps / "Deep/Sub/Buried.app", "com.example.buried");   // two levels down
    plantApp(apps / ".Hidden.app", "com.example.hidden");
    plantApp(apps / ".Hidden/Inside.app", "com.example.inside");
    write("Applications/Plain.app", "a file, not a bundle");
    plantApp(m_root / "Elsewhere/Linked.app", "com.example.linked");
    plantApp(m_root / "Elsewhere/Folder/Behind.app", "com.example.behind");
    // Both targets hold sound bundles, so nothing but the link itself keeps them out.
    fs::create_directory_symlink(m_root / "Elsewhere/Linked.app", apps / "Linked.app");
    fs::create_directory_symlink(m_root / "Elsewhere/Folder", apps / "LinkedFolder");
    plantApp(apps / "Lower.APP", "com.example.upper");               // the suffix is case-sensitive

    const std::string base = apps.string();
    // Listed in byte order, as sortedBundles() gives it: '.' comes before 'R'.
    EXPECT_EQ(sortedBundles(base), (std::vector<std::string>{base + "/Utilities/.Quiet.app",
                                                             base + "/Utilities/Readme.app",
                                                             base + "/Utilities/Tool.app", base + "/Zephyr.app"}));
}

TEST_F(AppBundles, MissingFolderOrFileGivesNothing) {
    write("NotAFolder", "x");
    EXPECT_TRUE(appBundles(path("Missing")).empty());
    EXPECT_TRUE(appBundles(path("NotAFolder")).empty());
}

TEST_F(AppBundles, UnlistableSubFolderContributesNothing) {
    if (!test::runningAsRoot()) GTEST_SKIP() << "needs root to drop to another user";
    plantApp(m_root / "Applications/Open.app", "com.example.open");
    plantApp(m_root / "Applications/Closed/Inside.app", "com.example.inside");
    // mkdtemp() made the root for its owner alone; unless it is opened, the other user could not
    // reach Applications at all.
    fs::permissions(m_root, fs::perms::all, fs::perm_options::replace);
    fs::permissions(m_root / "Applications", fs::perms::all, fs::perm_options::replace);
    fs::permissions(m_root / "Applications/Closed", fs::perms::owner_all, fs::perm_options::replace);
    const std::string folder = path("Applications");
    // An expectation failing in the forked child would not reach this process, so the comparison
    // comes back as the exit status.
    EXPECT_EQ(test::runAsNobody([&] {
                  return appBundles(folder) == std::vector<std::string>{folder + "/Open.app"} ? 0 : 1;
              }),
              0);
}

TEST_F(AppBundles, EmbeddedIdentifiersReadEveryComponentFolder) {
    const fs::path app = m_root / "Mail Plus.app";
    plantApp(app, "com.Example.MailPlus");
    plantApp(app / "Contents/XPCServices/Render.xpc", "com.Example.MailPlus.Render");
    plantApp(app / "Contents/Library/LoginItems/Launcher.app", "com.example.mailplus.launcher");
    plantApp(app / "Contents/PlugIns/Share.appex", "com.example.MailPlus.Share");
    plantApp(app / "Contents/Frameworks/Sparkle.framework", "org.sparkle-project.Sparkle");
    // None of the next four adds an identifier: the key is absent, the list is cut off, the value
    // is a number, or the entry is no bundle. They sit beside sound components, which must still
    // be read.
    plantBundle(app / "Contents/PlugIns/NoId.appex", {{"CFBundleName", "NoId"}});
    write("Mail Plus.app/Contents/PlugIns/Broken.appex/Contents/Info.plist", "<plist><dict><key>");
    write("Mail Plus.app/Contents/PlugIns/Numbered.appex/Contents/Info.plist",
          "<plist><dict><key>CFBundleIdentifier</key><integer>7</integer></dict></plist>");
    write("Mail Plus.app/Contents/Frameworks/libz.dylib", "not a bundle");

    EXPECT_EQ(embeddedIdentifiers(app.string()),
              (std::set<std::string>{"com.Example.MailPlus", "com.Example.MailPlus.Render",
                                     "com.example.mailplus.launcher", "com.example.MailPlus.Share",
                                     "org.sparkle-project.Sparkle"}));
}

TEST_F(AppBundles, EmbeddedIdentifiersOfPlainOrBrokenBundles) {
    plantApp(m_root / "Plain.app", "com.example.plain");
    // NoId.app gets no Info.plist of its own, yet its component's identifier is found.
    plantBundle(m_root / "NoId.app/Contents/PlugIns/Share.appex", {{"CFBundleIdentifier", "com.example.share"}});
    EXPECT_EQ(embeddedIdentifiers(path("Plain.app")), std::set<std::string>{"com.example.plain"});
    EXPECT_EQ(embeddedIdentifiers(path("NoId.app")), std::set<std::string>{"com.example.share"});
    EXPECT_TRUE(embeddedIdentifiers(path("Missing.app")).empty());
}

struct BaseNameCase {
    const char* name;
    const char* base;
    const char* rule;
    friend std::ostream& operator<<(std::ostream& out, const BaseNameCase& c) { return out << c.rule; }
};

class EntryBaseName : public ::testing::TestWithParam<BaseNameCase> {};

TEST_P(EntryBaseName, NormalisesAndDropsOneSuffix) {
    const BaseNameCase& c = GetParam();
    EXPECT_EQ(entryBaseName(c.name), c.base) << c.rule;
}

// foo.plist.savedState is lower-cased, loses .savedstate and stops at foo.plist; a second pass
// would leave foo. In the NFC case the letter e and the combining accent CC 81 become the single
// letter C3 A9.
INSTANTIATE_TEST_SUITE_P(Rules, EntryBaseName, ::testing::Values(
    BaseNameCase{"com.Example.App.plist", "com.example.app", "lower-cased, .plist dropped"},
    BaseNameCase{"foo.plist.savedState", "foo.plist", "only one suffix goes"},
    BaseNameCase{"com.example.app.savedstate", "com.example.app", "saved state"},
    BaseNameCase{"com.example.app.binarycookies", "com.example.app", "cookies"},
    BaseNameCase{"com.example.app.PLIST", "com.example.app", "suffix compared after lower-casing"},
    BaseNameCase{"com.example.app.json", "com.example.app.json", "other suffixes stay"},
    BaseNameCase{"Cafe\xCC\x81.plist", "caf\xC3\xA9", "NFC"},
    BaseNameCase{".plist", "", "the suffix alone"},
    BaseNameCase{"ŽLUŤOUČKÝ", "žluťoučký", "full lower-casing"}));

} // namespace
} // namespace velmora
