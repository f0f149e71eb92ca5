// The system section's model operations against a recording helper client
// in the self-test sandbox (where the helper counts as on): the order items
// go out in, the closing report, the version check, restoring, the helper
// uninstall with its related files, and, on a real socket as root, the one
// retry after a failed connection.
#include "Model/Model.h"
#include "Platform/FileIdentity.h"
#include "Platform/FileInfo.h"
#include "Safety/Exclusions.h"
#include "Services/XPCSystemService.h"
#include "VelmoraMain/Doubles/PlantedApps.h"
#include "VelmoraMain/Doubles/ScriptedHelper.h"
#include "VelmoraMain/Doubles/TestFacilities.h"
#include "VelmoraMain/Doubles/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using Zone = SystemGuard::Zone;

// Runs the model's system operations mostly against a double that logs each call as a line of
// text, then checks those lines together with the model's message, error and lists. The small
// builders here make the items, records and refusals that go in. A test sets the double's answers
// first, starts one operation, waits for it with waitFor and only then looks at the results.
// HelperUninstall adds a bundle with related files to the shared fixture, while SystemActionRetry
// replaces the double with the real client on a scripted socket, so that connection failures can
// be played out.
SystemItem item(const std::string& path, Zone zone, SystemItem::Kind kind = SystemItem::Kind::orphan) {
    SystemItem result;
    result.path = path;
    result.zone = zone;
    result.kind = kind;
    // Derived from the path's length, so paths of different lengths can be told apart in the
    // logged calls. A path of 46 characters gives 7 and 1046 here and the generation 46 in the
    // mark.
    result.identity = FileIdentity{7, 1000 + path.size()};
    result.mark = EntryMark{std::nullopt, static_cast<std::uint32_t>(path.size())};
    return result;
}

// Each record gets a fresh random id, so two records with the same path still differ. The default
// phase is one the model keeps in its history; a restored record is filtered out.
LogRecord record(const std::string& originalPath, Phase phase = Phase::done) {
    LogRecord result;
    result.id = Uuid::random();
    result.phase = phase;
    result.originalPath = originalPath;
    return result;
}

// Keeps the order of the calls, which the tests rely on when they check what was sent first. A
// trailing space in the prefix makes it match the whole command word.
std::vector<std::string> callsStartingWith(const std::vector<std::string>& calls, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& call : calls)
        if (call.starts_with(prefix)) found.push_back(call);
    return found;
}

// A failed answer for the double; the tests look for its text in the model's error.
ServiceResult<void> refusal(const char* text) { return std::unexpected(ServiceError{QString::fromUtf8(text), false}); }

class SystemActions : public ::testing::Test {
protected:
    std::shared_ptr<Fixture> m_fixture = std::make_shared<Fixture>();
    test::TestFacilities m_doubles;
    // Declared last because its initialiser uses the two members above, and so it is also
    // destroyed before them.
    Model m_model{m_fixture, m_doubles.facilities()};
};

TEST_F(SystemActions, RemoveSendsDaemonsFirstThenTheRestInTheirOrderAndRefreshes) {
    const SystemItem agent = item("/Library/LaunchAgents/com.vendor.agent.plist", Zone::agents);
    const SystemItem daemon = item("/Library/LaunchDaemons/com.vendor.daemon.plist", Zone::daemons);
    const SystemItem cache = item("/Library/Caches/com.vendor.cache", Zone::caches);
    // Two of the three items are selected beforehand, so the empty selection checked below shows
    // that the action cleared it.
    m_model.setSelectedSystem({agent.path, cache.path});

    // The daemon is given second but must go out first; the agent and the cache keep their order
    // behind it.
    test::waitFor(m_model.runSystemAction(SystemAction{.kind = SystemAction::Remove{{agent, daemon, cache}}}));

    const auto sent = callsStartingWith(m_doubles.system->calls, "quarantine ");
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], "quarantine " + daemon.path + " 7 1046 generation 46 Systémová položka")
        << "with the identity and mark the scan saw";
    EXPECT_TRUE(sent[1].starts_with("quarantine " + agent.path + " ")) << sent[1];
    EXPECT_TRUE(sent[2].starts_with("quarantine " + cache.path + " ")) << sent[2];
    // A refresh asks for the version and then for the history, so the history is the last call of
    // a complete one.
    EXPECT_EQ(m_doubles.system->calls.back(), "history") << "the page is refreshed after the action";
    EXPECT_TRUE(m_model.selectedSystem().empty());
    EXPECT_EQ(m_model.message(), QStringLiteral("Hotovo: 3."));
    EXPECT_EQ(m_model.error(), std::nullopt);
    EXPECT_FALSE(m_model.busy());
}

TEST_F(SystemActions, ReportsTheFirstFourFailuresAfterTheRefreshAndCountsTheRest) {
    std::vector<SystemItem> items;
    for (const char* name : {"a", "b", "c", "d", "e", "f", "g"})
        items.push_back(item(std::string("/Library/Caches/") + name, Zone::caches));
    // Outcomes are used up one per item in order: a to f fail with E1 to E6, and g finds none left
    // and succeeds. That is the single success in the message below.
    for (const char* text : {"E1", "E2", "E3", "E4", "E5", "E6"}) m_doubles.system->outcomes.push_back(ServiceError{QString::fromUtf8(text), false});
    // The refresh's own failure must not hide the action's report.
    m_doubles.system->versionAnswer = std::unexpected(ServiceError{QStringLiteral("Pomocník neodpovídá: x"), true});

    test::waitFor(m_model.runSystemAction(SystemAction{.kind = SystemAction::Remove{items}}));

    // Each failure is named by the last part of its path. E5 and E6 are past the limit of four and
    // do not appear.
    EXPECT_EQ(m_model.error(), QStringLiteral("Nepodařilo se: a: E1; b: E2; c: E3; d: E4"));
    EXPECT_EQ(m_model.message(), QStringLiteral("Hotovo: 1."));
}

TEST_F(SystemActions, AnEmptyRemoveSendsNothingAndReportsNothing) {
    m_model.setSelectedSystem({"/Library/Caches/x"});
    // With no items there is no message at all, not a count of zero, yet the selection is still
    // cleared.
    test::waitFor(m_model.runSystemAction(SystemAction{.kind = SystemAction::Remove{}}));
    EXPECT_TRUE(callsStartingWith(m_doubles.system->calls, "quarantine").empty());
    EXPECT_TRUE(m_model.selectedSystem().empty());
    EXPECT_EQ(m_model.message(), std::nullopt);
    EXPECT_EQ(m_model.error(), std::nullopt);
}

TEST_F(SystemActions, ToggleAndPurgeNameTheirFailures) {
    const SystemItem daemon = item("/Library/LaunchDaemons/com.vendor.d.plist", Zone::daemons);
    // The flag true reaches the helper as "on".
    test::waitFor(m_model.runSystemAction(SystemAction{.kind = SystemAction::Toggle{daemon, true}}));
    EXPECT_EQ(callsStartingWith(m_doubles.system->calls, "setDaemon"),
              std::vector<std::string>{"setDaemon " + daemon.path + " on"});
    EXPECT_EQ(m_model.message(), QStringLiteral("Hotovo: 1."));

    const LogRecord held = record("/Library/Caches/com.vendor.big");
    // Queued only after the toggle, which would otherwise have used up this failure itself.
    m_doubles.system->outcomes.push_back(ServiceError{QStringLiteral("Položka se mezitím změnila."), false});
    test::waitFor(m_model.runSystemAction(SystemAction{.kind = SystemAction::Purge{{held}}}));
    // The helper is told the record's id, while the error the user sees names the last part of the
    // original path.
    EXPECT_EQ(callsStartingWith(m_doubles.system->calls, "purge "), std::vector<std::string>{"purge " + held.id.text()});
    EXPECT_EQ(m_model.error(), QStringLiteral("Nepodařilo se: com.vendor.big: Položka se mezitím změnila."));
    // The toggle's success message must be gone: an action in which nothing succeeded leaves no
    // message behind.
    EXPECT_EQ(m_model.message(), std::nullopt);
}

TEST_F(SystemActions, AnotherHelperVersionKeepsTheQuarantineOnScreen) {
    const LogRecord held = record("/Library/Caches/a");
    // The helper's answer holds one record still set aside and one already restored; the model
    // keeps just the first.
    m_doubles.system->historyAnswer = std::vector<LogRecord>{held, record("/Library/Caches/b", Phase::restored)};
    test::waitFor(m_model.refreshSystem());
    EXPECT_EQ(m_model.systemHistory(), std::vector<LogRecord>{held}) << "only what the helper still holds";

    m_doubles.system->versionAnswer = std::string("3");
    // An empty history is prepared on purpose: if the model asked for it despite the version, the
    // held record would vanish from the list and the check below would fail.
    m_doubles.system->historyAnswer = std::vector<LogRecord>{};
    test::waitFor(m_model.refreshSystem());
    EXPECT_EQ(m_model.error(), QStringLiteral("Pomocník je ze starší verze. Vypni ho a znovu zapni."));
    EXPECT_EQ(m_model.systemHistory(), std::vector<LogRecord>{held});
    EXPECT_EQ(m_doubles.system->calls.back(), "version") << "the history is not asked of another version";
}

TEST_F(SystemActions, RestoringADaemonSaysItStartsAfterARestart) {
    // The record carries no zone here, only its original path, and the folder in that path is what
    // differs between the two messages.
    test::waitFor(m_model.restoreSystem(record("/Library/LaunchDaemons/com.vendor.d.plist")));
    EXPECT_EQ(m_model.message(), QStringLiteral("Obnoveno. Služba se spustí po restartu Macu."));
    test::waitFor(m_model.restoreSystem(record("/Library/Caches/com.vendor.c")));
    EXPECT_EQ(m_model.message(), QStringLiteral("Obnoveno."));

    m_doubles.system->answer = refusal("Nejde obnovit.");
    const std::size_t before = m_doubles.system->calls.size();
    test::waitFor(m_model.restoreSystem(record("/Library/Caches/com.vendor.c")));
    EXPECT_EQ(m_model.error(), QStringLiteral("Nejde obnovit."));
    // The one added call is the restore itself. A refresh would add the version and history calls
    // as well, making three.
    EXPECT_EQ(m_doubles.system->calls.size(), before + 1) << "a failed restore does not refresh";
}

// An application another user owns, with three related files in the sandbox home.
class HelperUninstall : public SystemActions {
protected:
    void SetUp() override {
        m_bundle = m_fixture->applications() + "/Zephyr.app";
        // A bare folder is enough for most of these tests, as the double does not look at the
        // bundle. Tests that need the application to be found on disk plant a proper one.
        fs::create_directories(m_bundle + "/Contents/MacOS");
        m_app = InstalledApp{m_bundle, "Zephyr", "com.vendor.zephyr", "1.0", "Mimo App Store", 0, {}, {}};
        std::vector<RelatedFile> related;
        Model::Paths chosen;
        for (const char* relative : {"Library/Caches/com.vendor.zephyr", "Library/Logs/Zephyr",
                                     "Library/Preferences/com.vendor.zephyr.plist"}) {
            RelatedFile file;
            file.path = m_fixture->write(relative, "data");
            // The same three paths are kept as the user's choice, as the list of related files and
            // in m_related. The last keeps their order, which the set is not relied on for.
            chosen.insert(file.path);
            related.push_back(file);
            m_related.push_back(file.path);
        }
        m_model.setRelated(related);
        m_model.setSelectedRelated(chosen);
    }

    // The plan as prepareSystemUninstall() makes it, on the model's fresh engine.
    SystemAction uninstallAction() {
        std::vector<CleanupRequest> requests;
        for (const std::string& path : m_related)
            requests.push_back({path, "Odinstalace: Zephyr", Destination::trash, std::nullopt});
        // The files are examined when this runs, so a test that wants one to fail must build the
        // action first and remove the file afterwards.
        const CleanupPlan plan = m_model.makeCore()->prepare(requests);
        // The identity and mark are made-up numbers that the double logs as given; they come out
        // as "3 4 generation 5".
        return SystemAction{.kind = SystemAction::Uninstall{m_app, FileIdentity{3, 4}, EntryMark{{}, 5u}, plan}};
    }

    std::string m_bundle;
    InstalledApp m_app;
    std::vector<std::string> m_related;
};

TEST_F(HelperUninstall, BundleToTheHelperRelatedFilesToTheTrashOneFailureNamedAlone) {
    const SystemAction action = uninstallAction();
    ASSERT_EQ(std::get<SystemAction::Uninstall>(action.kind).plan.items.size(), 3u);
    fs::remove(m_related[1]);  // gone before the confirmation: this one fails

    test::waitFor(m_model.runSystemAction(action));

    EXPECT_EQ(callsStartingWith(m_doubles.system->calls, "quarantine "),
              std::vector<std::string>{"quarantine " + m_bundle + " 3 4 generation 5 Odinstalace: Zephyr"});
    // The bundle and the two related files still present make three. The missing file is the one
    // failure, reported by the application's name alone without a reason.
    EXPECT_EQ(m_model.message(), QStringLiteral("Hotovo: 3."));
    EXPECT_EQ(m_model.error(), QStringLiteral("Nepodařilo se: Zephyr"));
    EXPECT_FALSE(fs::exists(m_related[0]));
    EXPECT_FALSE(fs::exists(m_related[2]));
    EXPECT_FALSE(m_model.history().empty()) << "the engine's journal is read again";
}

// The bundle goes first, and its refusal ends the uninstall: no related file is moved, nothing
// counts as done, and the error carries the helper's own reason.
TEST_F(HelperUninstall, ABundleTheHelperRefusesLeavesTheRelatedFiles) {
    const SystemAction action = uninstallAction();
    m_doubles.system->answer = refusal("Položka se mezitím změnila.");

    test::waitFor(m_model.runSystemAction(action));

    EXPECT_EQ(m_model.error(), QStringLiteral("Nepodařilo se: Zephyr: Položka se mezitím změnila."));
    EXPECT_EQ(m_model.message(), std::nullopt);
    for (const std::string& path : m_related) EXPECT_TRUE(fs::exists(path)) << path;
}

TEST_F(HelperUninstall, AnUninstallReloadsTheApplicationListWhetherTheBundleWentOrStayed) {
    // The list is read from disk, so the application must be planted there before loadApps() can
    // find it.
    test::plantApp(m_fixture->applications(), "Zephyr", "com.vendor.zephyr");
    test::waitFor(m_model.loadApps());
    ASSERT_TRUE(std::ranges::any_of(m_model.installed(), [&](const InstalledApp& app) { return app.path == m_bundle; }));
    test::waitFor(m_model.pick(m_bundle));

    // The helper refuses: the bundle stays, listed and picked, and the list is read again.
    m_doubles.system->answer = refusal("Položka se mezitím změnila.");
    std::vector<InstalledApp> stale = m_model.installed();
    // An entry with nothing behind it on disk. It can only disappear if the list is really read
    // again, which is why one fewer is expected after the refused uninstall.
    stale.push_back(InstalledApp{m_fixture->applications() + "/Odesla.app", "Odesla", "com.vendor.gone", "1.0", "", 0, {}, {}});
    m_model.setInstalled(stale);
    test::waitFor(m_model.runSystemAction(uninstallAction()));
    EXPECT_EQ(m_model.installed().size(), stale.size() - 1) << "the list shows what is installed now";
    EXPECT_EQ(m_model.pickedApp(), m_bundle);

    // The helper takes the bundle: it leaves the list and the pick.
    m_doubles.system->answer = {};
    // The double only records the call and moves nothing, so the test takes the bundle away in the
    // helper's place.
    fs::remove_all(m_bundle);
    test::waitFor(m_model.runSystemAction(uninstallAction()));
    EXPECT_FALSE(std::ranges::any_of(m_model.installed(), [&](const InstalledApp& app) { return app.path == m_bundle; }));
    EXPECT_EQ(m_model.pickedApp(), std::nullopt);
    EXPECT_FALSE(m_model.busy());
}

TEST_F(HelperUninstall, PreparingABundleTheSystemGuardApprovesAsksForConfirmation) {
    const std::string root = m_model.systemRoot();
    fs::create_directories(root + "/Library");
    InstalledApp app = m_app;
    // Planted below the sandbox's system root, where the guard accepts a bundle; the fixture's own
    // m_app lies outside it and is refused.
    app.path = test::plantApp(root + "/Applications", "Zephyr", "com.vendor.zephyr");
    // Left over from an earlier operation; preparing must clear both texts.
    m_model.setError(QStringLiteral("stará chyba"));
    m_model.setMessage(QStringLiteral("stará zpráva"));

    test::waitFor(m_model.prepareSystemUninstall(app));

    EXPECT_EQ(m_model.error(), std::nullopt);
    EXPECT_EQ(m_model.message(), std::nullopt);
    ASSERT_TRUE(m_model.confirmSystem());
    ASSERT_TRUE(m_model.systemAction().has_value());
    const auto* uninstall = std::get_if<SystemAction::Uninstall>(&m_model.systemAction()->kind);
    ASSERT_NE(uninstall, nullptr);
    EXPECT_EQ(uninstall->app.path, app.path);
    // The bundle has not moved since it was prepared, so reading it now must give the same
    // identity and mark as the action holds.
    const auto bundle = fileInfo(app.path);
    ASSERT_TRUE(bundle.has_value());
    EXPECT_EQ(uninstall->identity, bundle->identity) << "the helper is told which bundle was confirmed";
    EXPECT_EQ(uninstall->mark, markOf(*bundle)) << "and the mark that tells it from a newcomer";
    std::vector<std::string> planned;
    for (const PlanItem& item : uninstall->plan.items) planned.push_back(item.approved.path);
    EXPECT_EQ(planned, m_related) << "the chosen related files, in their order, the bundle not among them";
    for (const PlanItem& item : uninstall->plan.items) EXPECT_EQ(item.destination, Destination::trash);
    EXPECT_EQ(uninstall->plan.items.front().reason, "Odinstalace: Zephyr");
    for (const std::string& path : m_related) EXPECT_TRUE(fs::exists(path)) << "nothing moves before the confirmation";
    EXPECT_TRUE(callsStartingWith(m_doubles.system->calls, "quarantine ").empty()) << "nothing is sent yet";
}

TEST_F(HelperUninstall, TheNeverDeleteListComparesWholeFolderNames) {
    // As plain text "/Zeph" begins "/Zephyr.app", but it is not a whole folder name in that path,
    // so the entry must not apply. The guard still stops this bundle, so the test can only check
    // that the error is a different one.
    Exclusions(m_model.dataDir()).save({m_fixture->applications() + "/Zeph"});
    test::waitFor(m_model.prepareSystemUninstall(m_app));
    EXPECT_NE(m_model.error(), QStringLiteral("Je na tvém seznamu „nikdy nemazat“.")) << "a shared beginning is no match";
    EXPECT_FALSE(m_model.confirmSystem()) << "the system guard refuses a bundle outside the sandbox's system root";

    // Here the listed folder is a real parent of the bundle, so everything in it is covered. The
    // model picks up the newly saved list without being created again.
    Exclusions(m_model.dataDir()).save({m_fixture->applications()});
    test::waitFor(m_model.prepareSystemUninstall(m_app));
    EXPECT_EQ(m_model.error(), QStringLiteral("Je na tvém seznamu „nikdy nemazat“."));
    EXPECT_FALSE(m_model.confirmSystem());
}

// The real helper client on a scripted socket: a failed connection is tried
// once more, a refusal never; the model adds no attempt of its own.
class SystemActionRetry : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto reason = test::ScriptedHelper::skipReason()) GTEST_SKIP() << *reason;
    }

    // Returns a copy made under the lock, so the caller can compare it while the callback remains
    // free to add more.
    std::vector<std::chrono::milliseconds> waits() {
        std::lock_guard lock(m_mutex);
        return m_waits;
    }

    std::shared_ptr<Fixture> m_fixture = std::make_shared<Fixture>();
    test::TestFacilities m_doubles;
    // Guards m_waits, which the client's delay callback fills and the test reads through waits().
    std::mutex m_mutex;
    std::vector<std::chrono::milliseconds> m_waits;
};

TEST_F(SystemActionRetry, OneRetryOnlyAfterAFailedConnection) {
    using test::ScriptedHelper;
    // A reply carries a version, a history in JSON or an error text. One with all three empty, as
    // the first item gets on its second attempt, means success.
    const HelperReply version{"4", std::nullopt, std::nullopt};
    const HelperReply history{std::nullopt, "[]", std::nullopt};
    ScriptedHelper helper;
    // The replies are handed out in order, one per request, so this list is also the exact order
    // of requests expected: two for the first item, one for the second, two for the refresh.
    helper.serve({ScriptedHelper::closeWithoutReply(), ScriptedHelper::reply({}),  // first item: retried, done
                  ScriptedHelper::reply(HelperReply{std::nullopt, std::nullopt, "Ne."}),  // second: refused once
                  ScriptedHelper::reply(version), ScriptedHelper::reply(history)});
    ModelFacilities facilities = m_doubles.facilities();
    // The callback notes the delay instead of sleeping, so the test sees the length of the pause
    // without spending it.
    facilities.system = std::make_shared<XPCSystemService>(helper.socketPath(), [this](std::chrono::milliseconds delay) {
        std::lock_guard lock(m_mutex);
        m_waits.push_back(delay);
    });
    Model model(m_fixture, std::move(facilities));

    test::waitFor(model.runSystemAction(SystemAction{.kind = SystemAction::Remove{
        {item("/Library/Caches/first", Zone::caches), item("/Library/Caches/second", Zone::caches)}}}));
    // Ends the scripted exchange before the recorded requests are counted.
    helper.finish();

    EXPECT_EQ(helper.requests().size(), 5u) << "two attempts, one attempt, then the refresh";
    // A single pause of two seconds, before the first item's second attempt. A second entry would
    // mean that the refusal was retried or that the model added an attempt of its own.
    EXPECT_EQ(waits(), std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(2000)});
    EXPECT_EQ(model.message(), QStringLiteral("Hotovo: 1."));
    EXPECT_EQ(model.error(), QStringLiteral("Nepodařilo se: second: Ne."));
}

} // namespace
} // namespace velmora
