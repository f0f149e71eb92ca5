/*
 * Covers what UpdateChecker gathers before it asks the web: localApps, which lists installed
 * bundles with the facts that choose their source, and brewCasks, which maps bundle names to
 * Homebrew casks. Bundles are planted in a throwaway tree, and a fake runner records each command
 * and its limits and replies with m_answer. The fetcher fails the test when called, since neither
 * step may use the web. The last test swaps the fake runner for the real one and lets Perl start a
 * small script that plays brew.
 */
#include "Platform/ProcessRunner.h"
#include "Support/ThrowawayTree.h"
#include "Updates/UpdateChecker.h"
#include "VelmoraCore/Apps/Bundles.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using Local = UpdateChecker::Local;
using Cask = UpdateChecker::Cask;
using Calls = std::vector<std::pair<std::string, std::vector<std::string>>>;

// The failure is the point; the nullopt only satisfies the return type.
const Fetcher kNoWeb = [](const std::string&) -> std::optional<std::string> {
    ADD_FAILURE() << "the inventory fetched something";
    return std::nullopt;
};

class UpdateInventory : public test::ThrowawayTree {
protected:
    void SetUp() override {
        ThrowawayTree::SetUp();
        fs::create_directories(m_root / "Applications");
        fs::create_directories(m_root / "home/Applications");
    }

    // An empty argument means the tree's own home folder. A test passes another path to make both
    // application folders coincide.
    UpdateChecker checker(std::string home = {}) {
        return UpdateChecker(home.empty() ? path("home") : home, path("Applications"), path("brew"), "15.0.0", "cz",
                             [this](const std::string& executable, const std::vector<std::string>& arguments,
                                    const RunLimits& limits) {
                                 // Recorded on each call and answered with the current m_answer,
                                 // so a test may change the answer between two queries. The lambda
                                 // holds this, so the checker must not outlive the fixture.
                                 m_calls.emplace_back(executable, arguments);
                                 m_limits.push_back(limits);
                                 return m_answer;
                             },
                             kNoWeb);
    }

    std::string app(const std::string& relative, const std::map<std::string, std::string>& values) {
        return test::plantBundle(m_root / relative, values);
    }

    // By default the command succeeds with no output, which reads as no casks.
    RunResult m_answer{0, ""};
    Calls m_calls;
    std::vector<RunLimits> m_limits;
};

TEST_F(UpdateInventory, ListsWhatDecidesWhereVersionsAreLearnt) {
    const std::string editor = app("Applications/Editor.app", {{"CFBundleIdentifier", "com.example.editor"},
                                                               {"CFBundleShortVersionString", "2.1"},
                                                               {"CFBundleVersion", "210"},
                                                               {"SUFeedURL", "https://example.com/appcast.xml"}});
    // Sets the second flag of the expected entry. The first one stands for a store receipt.
    fs::create_directories(m_root / "Applications/Editor.app/Contents/Frameworks/Sparkle.framework");
    // Without a short version the build number is shown, so 5.1 fills both fields. With neither,
    // as in the next bundle, the version is a question mark and the build stays empty.
    const std::string buildOnly =
        app("Applications/Build Only.app", {{"CFBundleIdentifier", "com.example.build"}, {"CFBundleVersion", "5.1"}});
    // Lies one folder deeper, so the search has to go beyond the top level.
    const std::string bare = app("Applications/Utilities/Bare.app", {{"CFBundleIdentifier", "com.example.bare"}});
    // Identifiers under com.apple are listed only with a store receipt: Pages has one and appears,
    // while Safari below has none and does not.
    const std::string pages = app("Applications/Pages.app", {{"CFBundleIdentifier", "com.apple.iWork.Pages"},
                                                             {"CFBundleShortVersionString", "14.0"}});
    write("Applications/Pages.app/Contents/_MASReceipt/receipt");
    const std::string store = app("Applications/Store.app", {{"CFBundleIdentifier", "com.example.store"}});
    // Here the receipt is a plain file, for Pages a folder with a file in it. Both count, so
    // existence alone decides.
    write("Applications/Store.app/Contents/_MASReceipt");
    // Capitals do not get an Apple identifier past the filter; it is matched regardless of case.
    app("Applications/Safari.app", {{"CFBundleIdentifier", "COM.Apple.Safari"}});
    // This identifier and the next are left out of the list, but only when they match exactly: the
    // same text in capitals, in Upper below, is listed.
    app("Applications/Sorvanto.app", {{"CFBundleIdentifier", "com.sorvanto.app"}});
    app("Applications/Velmora.app", {{"CFBundleIdentifier", "cz.tolvar.velmora"}});
    const std::string upper = app("Applications/Upper.app", {{"CFBundleIdentifier", "COM.SORVANTO.APP"}});
    // Left out because it has no identifier. Empty.app, a bare folder with nothing in it, is left
    // out as well.
    app("Applications/Nameless.app", {{"CFBundleName", "Nameless"}});
    fs::create_directories(m_root / "Applications/Empty.app");
    // The feed address is dropped for plain http, and in the next two bundles for a missing host
    // and for a space in the host. The applications are still listed, without a feed.
    const std::string plain =
        app("Applications/Plain Feed.app", {{"CFBundleIdentifier", "com.example.plain"},
                                            {"SUFeedURL", "http://example.com/appcast.xml"}});
    const std::string hostless = app("Applications/Hostless.app", {{"CFBundleIdentifier", "com.example.hostless"},
                                                                   {"SUFeedURL", "https:///appcast.xml"}});
    const std::string broken = app("Applications/Broken.app", {{"CFBundleIdentifier", "com.example.broken"},
                                                               {"SUFeedURL", "https://exa mple.com/feed"}});
    const std::string mine = app("home/Applications/Mine.app", {{"CFBundleIdentifier", "com.example.mine"},
                                                                {"CFBundleShortVersionString", "1.0"}});

    std::vector<Local> apps = checker().localApps();

    const std::vector<Local> expected{
        {editor, "Editor", "com.example.editor", "2.1", "210", false, true, "https://example.com/appcast.xml"},
        {buildOnly, "Build Only", "com.example.build", "5.1", "5.1", false, false, std::nullopt},
        {bare, "Bare", "com.example.bare", "?", "", false, false, std::nullopt},
        {pages, "Pages", "com.apple.iWork.Pages", "14.0", "", true, false, std::nullopt},
        {store, "Store", "com.example.store", "?", "", true, false, std::nullopt},
        {upper, "Upper", "COM.SORVANTO.APP", "?", "", false, false, std::nullopt},
        {plain, "Plain Feed", "com.example.plain", "?", "", false, false, std::nullopt},
        {hostless, "Hostless", "com.example.hostless", "?", "", false, false, std::nullopt},
        {broken, "Broken", "com.example.broken", "?", "", false, false, std::nullopt},
    };
    // The listing order of a folder is the file system's; the home folder's apps come after.
    ASSERT_FALSE(apps.empty());
    // Checked apart and then removed, as its place at the end is guaranteed. The others have no
    // fixed order, so both lists are sorted by path before the comparison.
    EXPECT_EQ(apps.back(), (Local{mine, "Mine", "com.example.mine", "1.0", "", false, false, std::nullopt}));
    apps.pop_back();
    const auto byPath = [](const Local& a, const Local& b) { return a.path < b.path; };
    std::vector<Local> sortedExpected = expected;
    std::ranges::sort(apps, byPath);
    std::ranges::sort(sortedExpected, byPath);
    EXPECT_EQ(apps, sortedExpected);
    // Listing applications must not start Homebrew; that is left to brewCasks.
    EXPECT_TRUE(m_calls.empty());
}

TEST_F(UpdateInventory, ListsABundleOnceWhenBothFoldersAreOne) {
    app("Applications/Editor.app", {{"CFBundleIdentifier", "com.example.editor"}});

    // home + "/Applications" is the applications folder itself.
    EXPECT_EQ(checker(m_root.string()).localApps().size(), 1u);
}

TEST_F(UpdateInventory, RunsNothingWithoutHomebrew) {
    // A valid answer stands ready although there is no brew file, so an empty map shows that it
    // was never asked for.
    m_answer = {0, R"({"casks":[{"token":"x","version":"1","artifacts":[{"app":["X.app"]}]}]})"};

    EXPECT_TRUE(checker().brewCasks().empty());
    EXPECT_TRUE(m_calls.empty());
}

TEST_F(UpdateInventory, AsksHomebrewThroughPerlWithATimeLimit) {
    write("brew", "");

    EXPECT_TRUE(checker().brewCasks().empty());
    // Must stop the test on failure, because the next lines index the first call.
    ASSERT_EQ(m_calls.size(), 1u);
    EXPECT_EQ(m_calls[0].first, "/usr/bin/perl");
    // Perl sets a 60-second alarm, sends standard error to /dev/null and then replaces itself with
    // env, which sets the three variables and in turn becomes brew. A pending alarm survives exec,
    // so it still ends brew. The arguments travel as a list and no shell splits them, so a path
    // with spaces stays whole.
    EXPECT_EQ(m_calls[0].second,
              (std::vector<std::string>{"-e", "alarm 60; open STDERR, '>', '/dev/null'; exec @ARGV", "/usr/bin/env",
                                        "HOMEBREW_NO_AUTO_UPDATE=1", "HOMEBREW_NO_ANALYTICS=1",
                                        "HOMEBREW_NO_INSTALL_CLEANUP=1", path("brew"), "info", "--cask", "--json=v2",
                                        "--installed"}));
    // The alarm reaches brew alone; the runner's limit also ends whatever brew started.
    ASSERT_EQ(m_limits.size(), 1u);
    EXPECT_EQ(m_limits[0].timeLimit, std::chrono::seconds(60));
    EXPECT_EQ(m_limits[0].outputCap, kDefaultRunOutputCap);
}

TEST_F(UpdateInventory, MapsEachInstalledBundleToItsCask) {
    write("brew", "");
    // The version is the first non-empty piece between commas: 128.0.3,abc123 would give 128.0.3,
    // ",,4" gives 4 and ",," gives an empty text, which keeps the cask. The key is the last part
    // of the path, so Sub/Tool A.app becomes Tool A.app. Only strings inside an app array count. A
    // token that starts with a dash or holds a space, a version that is a number, or an artifact
    // that is not an object drops the whole cask.
    m_answer = {0, R"({"formulae": [], "casks": [
        {"token": "firefox", "version": "128.0.3,abc123", "auto_updates": true,
         "artifacts": [{"uninstall": [{"quit": "org.mozilla.firefox"}]}, {"app": ["Firefox.app"]}]},
        {"token": "iterm2", "version": "3.5.0", "auto_updates": "yes",
         "artifacts": [{"app": ["iTerm.app", {"target": "Renamed.app"}, 7]}, {"app": "Loose.app"}]},
        {"token": "tools", "version": ",,4", "artifacts": [{"app": ["Sub/Tool A.app", "Tool B.app"]}]},
        {"token": "commas", "version": ",,", "artifacts": [{"app": ["Commas.app"]}]},
        {"token": "firefox-esr", "version": "115", "artifacts": [{"app": ["Firefox.app"]}]},
        {"token": "-x", "version": "1", "artifacts": [{"app": ["Dash.app"]}]},
        {"token": "two words", "version": "1", "artifacts": [{"app": ["Blank.app"]}]},
        {"token": "numeric", "version": 5, "artifacts": [{"app": ["Numeric.app"]}]},
        {"token": "mixed", "version": "1", "artifacts": [{"app": ["Mixed.app"]}, "not an object"]}
    ]})"};

    // The text "yes" is not the JSON value true, so iterm2 does not count as updating itself.
    const std::map<std::string, Cask> expected{
        {"Firefox.app", {"firefox-esr", "115", false}}, // a later cask replaces an earlier one
        {"iTerm.app", {"iterm2", "3.5.0", false}},
        {"Tool A.app", {"tools", "4", false}},
        {"Tool B.app", {"tools", "4", false}},
        {"Commas.app", {"commas", "", false}},
    };
    EXPECT_EQ(checker().brewCasks(), expected);

    // The firefox cask was replaced in the first answer, so its auto_updates flag could not be
    // seen there. This shorter answer shows that a real true is read, and that a second query
    // keeps nothing of the first.
    m_answer.output = R"({"casks": [{"token": "firefox", "version": "128.0", "auto_updates": true,
                                     "artifacts": [{"app": ["Firefox.app"]}]}]})";
    EXPECT_EQ(checker().brewCasks(), (std::map<std::string, Cask>{{"Firefox.app", {"firefox", "128.0", true}}}));
}

TEST_F(UpdateInventory, KnowsNoCaskAfterAFailedOrMalformedQuery) {
    write("brew", "");
    const std::string good = R"({"casks":[{"token":"x","version":"1","artifacts":[{"app":["X.app"]}]}]})";
    // A nonzero status voids the answer even when the output is good. A list with one entry that
    // is not an object voids everything as well, including the valid cask x beside it.
    for (const RunResult& answer : std::vector<RunResult>{
             {14, good}, {-1, "perl: not found"}, {0, "Warning: not JSON"}, {0, "[]"}, {0, R"({"casks": {}})"},
             {0, R"({"casks": [1, {"token":"x","version":"1","artifacts":[{"app":["X.app"]}]}]})"}, {0, ""}}) {
        m_answer = answer;
        EXPECT_TRUE(checker().brewCasks().empty()) << answer.status << " " << answer.output;
    }
}

TEST_F(UpdateInventory, RealPerlHidesHomebrewsWarningsAndSetsItsEnvironment) {
    // Both programs are called by fixed paths, so the test is skipped where either is absent.
    if (!fs::exists("/usr/bin/perl") || !fs::exists("/usr/bin/env")) GTEST_SKIP() << "no /usr/bin/perl or /usr/bin/env";
    // Plays brew: warns on standard error, and answers only when called as
    // the checker must call it.
    const std::string brew = write("brew", R"(#!/bin/sh
echo "Warning: Calling brew info --installed is deprecated" >&2
[ "$HOMEBREW_NO_AUTO_UPDATE$HOMEBREW_NO_ANALYTICS$HOMEBREW_NO_INSTALL_CLEANUP" = 111 ] || exit 3
[ "$*" = "info --cask --json=v2 --installed" ] || exit 4
echo '{"casks":[{"token":"editor","version":"2.0","artifacts":[{"app":["Editor.app"]}]}]}'
)");
    // exec needs the execute bit, which this sets explicitly.
    ASSERT_EQ(::chmod(brew.c_str(), 0755), 0);
    const UpdateChecker real(path("home"), path("Applications"), brew, "15.0.0", "cz", systemRunner, kNoWeb);

    // The cask arrives only if the whole chain works: the runner, Perl, env, the script's two
    // checks and the parsing of its output.
    EXPECT_EQ(real.brewCasks(), (std::map<std::string, Cask>{{"Editor.app", {"editor", "2.0", false}}}));
}

} // namespace
} // namespace velmora
