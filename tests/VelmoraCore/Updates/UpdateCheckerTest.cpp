/*
 * Runs UpdateChecker::check from start to finish over application bundles planted in a throwaway
 * folder, with a table in place of the web and a fixed text in place of Homebrew's output. A test
 * plants bundles, fills m_casks and m_web->answers, calls checker().check() and compares the
 * resulting list, which comes back sorted by name. Together the tests fix which source is asked
 * for an application, which version numbers are compared and which status follows. They also
 * require the web requests to overlap, and check what the constructor fills in by itself.
 */
#include "Support/Unicode.h"
#include "Support/ThrowawayTree.h"
#include "Updates/UpdateChecker.h"
#include "VelmoraCore/Apps/Bundles.h"

#include <unicode/locid.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using Source = AppUpdate::Source;
using Status = AppUpdate::Status;

// Answers for the web from a table, and remembers what was asked.
struct FakeWeb {
    // Guards both containers below, because the checker may call the fake from several threads at
    // once.
    std::mutex mutex;
    std::map<std::string, std::string> answers;
    std::vector<std::string> asked;

    // Every address is recorded, also one without an answer, so a test can see requests that
    // failed. An address missing from the table reads as no answer.
    std::optional<std::string> operator()(const std::string& url) {
        std::lock_guard lock(mutex);
        asked.push_back(url);
        const auto found = answers.find(url);
        if (found == answers.end()) return std::nullopt;
        return found->second;
    }
};

// Answers are looked up by the whole address, so this must match the checker's request character
// for character; cz is the country that checker() passes in.
std::string lookup(const std::string& bundleId) {
    return "https://itunes.apple.com/lookup?bundleId=" + bundleId + "&country=cz&entity=macSoftware";
}

// The kind mac-software is needed for a version comparison: without it, a differing version would
// give an unknown status.
std::string storeResult(const std::string& bundleId, const std::string& version, int track) {
    return R"({"results": [{"bundleId": ")" + bundleId + R"(", "trackId": )" + std::to_string(track) +
           R"(, "version": ")" + version + R"(", "kind": "mac-software"}]})";
}

std::string appcast(const std::string& items) {
    return R"(<?xml version="1.0"?><rss xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel>)" +
           items + "</channel></rss>";
}

class UpdateCheck : public test::ThrowawayTree {
protected:
    // The brew file is empty because it is never run; its mere presence makes the checker ask for
    // casks. Without it, the runner would not be called and m_casks would have no effect.
    void SetUp() override {
        ThrowawayTree::SetUp();
        fs::create_directories(m_root / "Applications");
        fs::create_directories(m_root / "home/Applications");
        write("brew", "");
    }

    // The runner reads m_casks at the time of the call, through this, so the checker must not
    // outlive the fixture. The fetcher holds its own share of the web table: answers added later
    // are seen, but a new object assigned to m_web would not be.
    UpdateChecker checker() {
        return UpdateChecker(
            path("home"), path("Applications"), path("brew"), "15.0.0", "cz",
            [this](const std::string&, const std::vector<std::string>&) { return RunResult{0, m_casks}; },
            [web = m_web](const std::string& url) { return (*web)(url); });
    }

    std::string app(const std::string& name, std::map<std::string, std::string> values) {
        return test::plantBundle(m_root / "Applications" / name, values);
    }

    // Builds an expected entry. The name is given without .app, while app() above takes the full
    // folder name.
    AppUpdate update(const std::string& name, const std::string& version, Source source, Status status,
                     std::optional<std::int64_t> storeId = std::nullopt,
                     std::optional<std::string> brewToken = std::nullopt) {
        return AppUpdate{path("Applications/" + name + ".app"), name, version, source, std::move(status), storeId,
                         std::move(brewToken)};
    }

    // Shared, since FakeWeb has a mutex and cannot be copied, whereas a fetcher kept in a
    // std::function must be copyable.
    std::shared_ptr<FakeWeb> m_web = std::make_shared<FakeWeb>();
    std::string m_casks = R"({"casks": []})";
};

TEST_F(UpdateCheck, AsksExactlyOneSourcePerApplication) {
    // Has a receipt, a feed and a cask at once. The receipt wins, so neither store.xml nor the
    // cask's version 9.0 may show up in the result.
    app("Store.app", {{"CFBundleIdentifier", "com.example.store"},
                      {"CFBundleShortVersionString", "1.0"},
                      {"SUFeedURL", "https://example.com/store.xml"}});
    write("Applications/Store.app/Contents/_MASReceipt");
    // The feed goes before the cask. It has no answer in the table, and the checker reports that
    // instead of falling back to Homebrew's 9.0.
    app("Feed.app", {{"CFBundleIdentifier", "com.example.feed"},
                     {"CFBundleShortVersionString", "1.0"},
                     {"SUFeedURL", "https://example.com/feed.xml"}});
    app("Brew.app", {{"CFBundleIdentifier", "com.example.brew"}, {"CFBundleShortVersionString", "2.0"}});
    app("Auto.app", {{"CFBundleIdentifier", "com.example.auto"}, {"CFBundleShortVersionString", "3.0"}});
    app("Unknown.app", {{"CFBundleIdentifier", "com.example.unknown"}});
    // A feed address over plain http is not asked. The embedded Sparkle framework still tells that
    // the application updates itself, which gives a different message from the one for Unknown.
    app("Sparkly.app", {{"CFBundleIdentifier", "com.example.sparkly"}, {"SUFeedURL", "http://example.com/x.xml"}});
    fs::create_directories(m_root / "Applications/Sparkly.app/Contents/Frameworks/Sparkle.framework");
    // Of the version 2.5,100 only 2.5 is compared and shown. The entry for Brew carries its cask
    // token; the one for Auto, whose cask has auto_updates, does not.
    m_casks = R"({"casks": [
        {"token": "store", "version": "9.0", "artifacts": [{"app": ["Store.app"]}]},
        {"token": "feed", "version": "9.0", "artifacts": [{"app": ["Feed.app"]}]},
        {"token": "brew", "version": "2.5,100", "artifacts": [{"app": ["Brew.app"]}]},
        {"token": "auto", "version": "3.0", "auto_updates": true, "artifacts": [{"app": ["Auto.app"]}]}]})";
    m_web->answers[lookup("com.example.store")] = storeResult("com.example.store", "1.0", 42);

    const std::vector<AppUpdate> updates = checker().check();

    EXPECT_EQ(updates, (std::vector<AppUpdate>{
        update("Auto", "3.0", Source::homebrew, Status::current()),
        update("Brew", "2.0", Source::homebrew, Status::available("2.5"), std::nullopt, "brew"),
        update("Feed", "1.0", Source::selfUpdating, Status::unknown("Výrobce neodpověděl srozumitelně.")),
        update("Sparkly", "?", Source::none, Status::unknown("Aktualizuje se sama, adresu pro kontrolu nezveřejňuje.")),
        update("Store", "1.0", Source::appStore, Status::current(), 42),
        update("Unknown", "?", Source::none, Status::unknown("Výrobce nenabízí způsob, jak verzi ověřit zvenku.")),
    }));
    std::vector<std::string> asked = m_web->asked;
    // Requests run at the same time, so their order of arrival is not fixed. The exact list also
    // shows that no application was asked about twice.
    std::ranges::sort(asked);
    EXPECT_EQ(asked, (std::vector<std::string>{"https://example.com/feed.xml", lookup("com.example.store")}));
}

// All five applications show 2.1, so the shown version cannot explain the differing results. The
// feed's build is compared with CFBundleVersion: 210 is below 211 and gives an update, 211 is
// current.
TEST_F(UpdateCheck, ReadsTheVendorsFeedAgainstTheBundleVersion) {
    const auto feedApp = [this](const std::string& name, const std::string& build) {
        std::map<std::string, std::string> values{{"CFBundleIdentifier", "com.example." + name},
                                                  {"CFBundleShortVersionString", "2.1"},
                                                  {"SUFeedURL", "https://example.com/" + name + ".xml"}};
        // The key is left out, not set to an empty string. The checker then has no build to
        // compare and does not use the shown 2.1 in its place.
        if (!build.empty()) values["CFBundleVersion"] = build;
        app(name + ".app", values);
    };
    feedApp("newer", "210");
    feedApp("same", "211");
    feedApp("nobuild", "");
    feedApp("garbled", "210");
    feedApp("empty", "210");
    // Build 211 is what gets compared, 2.1.1 is what the user is shown. The beta item with 300
    // must not be offered, or the application with build 211 would not be current.
    const std::string offer = appcast(R"(<item><enclosure sparkle:version="211" sparkle:shortVersionString="2.1.1"/></item>
                                         <item><sparkle:version>300</sparkle:version><sparkle:channel>beta</sparkle:channel></item>)");
    m_web->answers["https://example.com/newer.xml"] = offer;
    m_web->answers["https://example.com/same.xml"] = offer;
    m_web->answers["https://example.com/nobuild.xml"] = offer;
    // Broken XML counts as an unintelligible answer, while the well-formed feed below, which lacks
    // a version, gets its own message.
    m_web->answers["https://example.com/garbled.xml"] = "<rss><item>";
    m_web->answers["https://example.com/empty.xml"] = appcast("<item><title>no version</title></item>");

    const std::vector<AppUpdate> updates = checker().check();

    EXPECT_EQ(updates, (std::vector<AppUpdate>{
        update("empty", "2.1", Source::selfUpdating, Status::unknown("V seznamu výrobce není použitelná verze.")),
        update("garbled", "2.1", Source::selfUpdating, Status::unknown("Výrobce neodpověděl srozumitelně.")),
        update("newer", "2.1", Source::selfUpdating, Status::available("2.1.1")),
        update("nobuild", "2.1", Source::selfUpdating, Status::unknown("Číslo verze nejde porovnat.")),
        update("same", "2.1", Source::selfUpdating, Status::current()),
    }));
}

TEST_F(UpdateCheck, ComparesHomebrewsVersionWithTheShownOne) {
    app("Odd.app", {{"CFBundleIdentifier", "com.example.odd"}});
    // The application has no version and shows a question mark, so 1.0 cannot be compared with it.
    // The status becomes unknown, but Homebrew remains the source and the token is kept.
    m_casks = R"({"casks": [{"token": "odd", "version": "1.0", "artifacts": [{"app": ["Odd.app"]}]}]})";

    EXPECT_EQ(checker().check(), (std::vector<AppUpdate>{update("Odd", "?", Source::homebrew,
                                                                 Status::unknown("Číslo verze nejde porovnat."),
                                                                 std::nullopt, "odd")}));
}

TEST_F(UpdateCheck, AsksForEveryApplicationAtOnce) {
    // Each answer waits until every request has arrived: one request at a
    // time would time out on the first and read as no answer.
    constexpr int kApps = 6;
    struct Gate {
        std::mutex mutex;
        std::condition_variable arrived;
        int waiting = 0;
    };
    // Shared with the fetcher, which holds its own reference for as long as any copy of it lives.
    auto gate = std::make_shared<Gate>();
    for (int i = 0; i < kApps; ++i) {
        const std::string id = "com.example.app" + std::to_string(i);
        app("App " + std::to_string(i) + ".app", {{"CFBundleIdentifier", id}, {"CFBundleShortVersionString", "1.0"}});
        write("Applications/App " + std::to_string(i) + ".app/Contents/_MASReceipt");
    }
    UpdateChecker gated = checker();
    // Only the fetcher is replaced; folders, runner and country stay as the fixture set them.
    gated.fetch = [gate](const std::string& url) -> std::optional<std::string> {
        std::unique_lock lock(gate->mutex);
        // Counted and announced under the lock before waiting, so the sixth request finds the
        // condition true and wakes the rest. The count never falls, so a thread that wakes late
        // still passes.
        ++gate->waiting;
        gate->arrived.notify_all();
        if (!gate->arrived.wait_for(lock, std::chrono::seconds(20), [&] { return gate->waiting == kApps; })) {
            return std::nullopt;
        }
        // Cuts out the text between bundleId=, which is 9 characters long, and the first &. For
        // app0 the key starts at 32 and the & stands at 57, so 57 - 32 - 9 = 16 characters remain:
        // com.example.app0. The identifiers need no escaping, so the cut text is the real one.
        const std::string id = url.substr(url.find("bundleId=") + 9, url.find('&') - url.find("bundleId=") - 9);
        return storeResult(id, "2.0", 7);
    };

    const std::vector<AppUpdate> updates = gated.check();

    ASSERT_EQ(updates.size(), static_cast<std::size_t>(kApps));
    // A request that timed out at the gate would show here as an unknown status.
    for (const AppUpdate& u : updates) EXPECT_EQ(u.status, Status::available("2.0")) << u.name;
}

TEST_F(UpdateCheck, SortsNamesIgnoringLetterCase) {
    for (const std::string name : {"beta", "Alpha", "Zeta", "alpha", "Beta 2"}) {
        // The identifier joins the length and the first letter, so "Beta 2" becomes
        // com.example.6B: distinct for each name and free of spaces.
        app(name + ".app", {{"CFBundleIdentifier", "com.example." + std::to_string(name.size()) + name.substr(0, 1)}});
    }

    std::vector<std::string> names;
    for (const AppUpdate& u : checker().check()) names.push_back(u.name);

    ASSERT_EQ(names.size(), 5u);
    // Alpha and alpha are equal when case is ignored and either may come first, so only their
    // lowercase forms are compared.
    EXPECT_EQ(lowercased(names[0]) + lowercased(names[1]), "alphaalpha");
    // Sorting by bytes would put Beta 2 and Zeta, with their capitals, before beta.
    EXPECT_EQ((std::vector<std::string>(names.begin() + 2, names.end())), (std::vector<std::string>{"beta", "Beta 2", "Zeta"}));
}

TEST(UpdateCheckerSetup, FillsInTheSystemVersionAndTheStorefront) {
    // The ICU default locale belongs to the whole process, so it is saved here and put back below,
    // before the checks, to leave other tests unaffected.
    const icu::Locale saved = icu::Locale::getDefault();
    // ICU calls do nothing when handed a code that already signals failure, so it has to start at
    // zero.
    UErrorCode status = U_ZERO_ERROR;
    // The two nullopt arguments leave the system version and the country to the constructor, which
    // reads the default locale current at that moment. Hence one object is made after each change.
    const auto make = [] {
        return UpdateChecker("/home/ann", "/Applications", "/opt/homebrew/bin/brew", std::nullopt, std::nullopt,
                             systemRunner, webFetcher);
    };

    icu::Locale::setDefault(icu::Locale("cs", "CZ"), status);
    const UpdateChecker czech = make();
    icu::Locale::setDefault(icu::Locale("cs"), status);
    const UpdateChecker regionless = make();
    icu::Locale::setDefault(saved, status);

    // The given applications folder comes first and the one in the home folder second, the order
    // in which applications are listed.
    EXPECT_EQ(czech.dirs, (std::vector<std::string>{"/Applications", "/home/ann/Applications"}));
    EXPECT_EQ(czech.os, "15.0.0");
    EXPECT_EQ(czech.country, "cz");
    // A locale with a language but no region names no storefront, so us is used.
    EXPECT_EQ(regionless.country, "us");
}

TEST(AppUpdateSource, TitlesInOrder) {
    EXPECT_EQ(title(Source::appStore), "App Store");
    // These titles are text for the user: the Czech ones mean "own updates" and "unknown", while
    // the two service names stay as they are.
    EXPECT_EQ(title(Source::selfUpdating), "Vlastní aktualizace");
    EXPECT_EQ(title(Source::homebrew), "Homebrew");
    EXPECT_EQ(title(Source::none), "Neznámý");
}

} // namespace
} // namespace velmora
