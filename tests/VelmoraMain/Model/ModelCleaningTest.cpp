// The cleaning road on a sandbox home: the scan's preselection, planning
// (also an empty plan, and with the applications that run at clean time),
// the gates of executePlan with real processes, emptying the Trash, and the
// report after a cleanup.
#include "Apps/AppProcess.h"
#include "Model/Model.h"
#include "Model/WorkPool.h"
#include "Safety/Fixture.h"
#include "Support/ImmutableFlag.h"
#include "Support/PathText.h"
#include "Support/ThrowawayTree.h"
#include "VelmoraMain/Doubles/HeldWorkPool.h"
#include "VelmoraMain/Doubles/TestFacilities.h"
#include "VelmoraMain/Doubles/WaitFor.h"

#include <QProcess>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <utility>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Takes the model from a scan through planning to carrying out a cleanup, on real files in a
// sandbox home. Running applications come from a workspace double, while the uninstall tests start
// real processes from a planted bundle. A scan has to come first: it makes the engine that
// prepares plans, the findings with their owners, and the Trash plan. Tests then change the world
// between two steps, by starting an application, adding a file or rebuilding the engine, and check
// that the later step notices. Outcomes are read from the model's error or message text and from
// the disk.
CleanupRequest request(std::string path, std::string reason, Destination destination = Destination::quarantine) {
    CleanupRequest result;
    result.path = std::move(path);
    result.reason = std::move(reason);
    result.destination = destination;
    return result;
}

// Made by hand because these tests scan but do not load the application list. The path has to be
// the planted bundle's, as it is compared with the plan's first item and used to find running
// processes.
InstalledApp tool(const std::string& bundle) {
    InstalledApp app;
    app.path = bundle;
    app.name = "Tool";
    app.bundleId = "com.example.tool";
    return app;
}

// The model's initializer uses the fixture and the doubles, so both must be declared before it.
class CleaningRoad : public ::testing::Test {
protected:
    std::shared_ptr<Fixture> m_fixture = std::make_shared<Fixture>();
    test::TestFacilities m_doubles;
    Model m_model{m_fixture, m_doubles.facilities()};

    // The constructor below does not write this folder; it comes with the Fixture itself. Its name
    // equals the bundle identifier that runExampleApp() reports, which ties the finding to that
    // application.
    [[nodiscard]] std::string cachePath() const { return m_fixture->path("Library/Caches/com.example.app"); }
    // A safe finding whose application does not run.
    [[nodiscard]] std::string logPath() const { return m_fixture->path("Library/Caches/org.other.tool"); }

    // Runs after the model has been built but before any scan, so the scan sees these files.
    CleaningRoad() {
        m_fixture->write("Library/Caches/org.other.tool/cache.db", "cache");
        m_fixture->write(".cache/modely/model.bin", "model");
    }
    // A finding to review.
    [[nodiscard]] std::string downloadPath() const { return m_fixture->path(".cache/modely"); }

    // Changes the double's list for the queries that follow. Tests call it before the scan, or
    // after it to play an application started in the meantime.
    void runExampleApp() {
        RunningApplication example;
        example.pid = 4242;
        example.name = "Example";
        example.bundleIdentifier = "com.example.app";
        m_doubles.workspace->running = {example};
    }
};

TEST_F(CleaningRoad, ScanPreselectsOnlySafeFindingsWhoseOwnerIsClosed) {
    runExampleApp();
    test::waitFor(m_model.scan());

    EXPECT_TRUE(m_model.scanned());
    EXPECT_FALSE(m_model.busy());
    std::set<std::string> found;
    for (const Finding& finding : m_model.findings()) found.insert(finding.path);
    // These checks are fatal because a finding that was not found would also be missing from the
    // selection, and the negative checks below would then pass for the wrong reason.
    ASSERT_TRUE(found.contains(cachePath()));
    ASSERT_TRUE(found.contains(logPath()));
    ASSERT_TRUE(found.contains(downloadPath()));

    EXPECT_FALSE(m_model.selected().contains(cachePath())) << "its application runs";
    EXPECT_TRUE(m_model.selected().contains(logPath()));
    EXPECT_FALSE(m_model.selected().contains(downloadPath())) << "review findings are never preselected";
    // A running owner also bars choosing by hand, unlike a finding to review, which is just not
    // ticked in advance.
    EXPECT_FALSE(m_model.selectablePaths().contains(cachePath()));
    EXPECT_TRUE(m_model.selectablePaths().contains(downloadPath())) << "review findings may be chosen by hand";
    ASSERT_TRUE(m_model.trash().has_value());
    ASSERT_EQ(m_model.apps().size(), 1u);
    EXPECT_EQ(m_model.apps()[0].name, "Example");
}

// A safe folder the user may not list is found, but its size is unknown and
// what it holds unseen: it is offered, never ticked for the user. Root lists
// every folder, so the scan runs as an ordinary user in a process of its own.
TEST_F(CleaningRoad, AFolderThatCannotBeListedIsFoundButNotPreselected) {
    if (!test::runningAsRoot()) GTEST_SKIP() << "only root can hand the sandbox to another user";
    // In this style the child starts the test program anew and runs this test up to the statement,
    // so it has its own model and sandbox instead of a fork of a process with threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Files are handed over while the child is still root, and the group is changed before the
    // user, since an ordinary user could no longer change it. The exit status counts the faults,
    // so 0 means the test passed. _Exit runs no destructors, so the child restores the permissions
    // and removes its sandbox itself.
    EXPECT_EXIT(
        {
            for (const auto& entry : fs::recursive_directory_iterator(m_fixture->root()))
                if (::lchown(entry.path().c_str(), 65534, 65534) != 0) std::_Exit(2);
            if (::lchown(m_fixture->root().c_str(), 65534, 65534) != 0) std::_Exit(2);
            fs::permissions(logPath(), fs::perms::none);
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) std::_Exit(2);
            test::waitFor(m_model.scan());
            const auto found = std::ranges::find(m_model.findings(), logPath(), &Finding::path);
            int faults = 0;
            if (found == m_model.findings().end()) {
                // The status carries just a number, so each fault also prints its own sentence.
                std::fputs("the folder was not found\n", stderr);
                ++faults;
            } else if (found->measurement.unreadable == 0) {
                // No unreadable entry would mean that the permissions did not bite, and the
                // selection check would prove nothing.
                std::fputs("the folder was read\n", stderr);
                ++faults;
            }
            if (m_model.selected().contains(logPath())) {
                std::fputs("the unread folder is preselected\n", stderr);
                ++faults;
            }
            if (!m_model.selected().contains(cachePath())) {
                // The counter-check: this folder can be read and its application does not run, so
                // it must be ticked. Without it, a scan that ticks nothing would pass.
                std::fputs("a readable safe folder is not preselected\n", stderr);
                ++faults;
            }
            std::fflush(stderr);
            fs::permissions(logPath(), fs::perms::owner_all);
            m_fixture->cleanUp();
            std::_Exit(faults);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(CleaningRoad, AnEmptyOrAllBlockedChoiceStillOpensTheDialog) {
    runExampleApp();
    test::waitFor(m_model.scan());

    // First case: nothing is chosen, and the plan is present but empty.
    m_model.setSelected({});
    test::waitFor(m_model.prepareClean());
    ASSERT_TRUE(m_model.plan().has_value());
    EXPECT_TRUE(m_model.plan()->items.empty());
    EXPECT_TRUE(m_model.confirmPlan());

    // Lowered by hand, so that the flag seen after the second press comes from that press.
    m_model.setConfirmPlan(false);
    m_model.setSelected({cachePath()});
    test::waitFor(m_model.prepareClean());
    ASSERT_TRUE(m_model.plan().has_value());
    EXPECT_TRUE(m_model.plan()->items.empty());
    // The skipped owner is reported by bundle identifier, not by the name it shows.
    EXPECT_EQ(m_model.skippedRunning(), std::vector<std::string>{"com.example.app"});
    EXPECT_TRUE(m_model.confirmPlan());
}

// The plan of many findings takes seconds on a loaded machine; a second
// press meanwhile (the other page's button, a key held) plans nothing, and
// once the plan is made the next press plans again.
TEST_F(CleaningRoad, ASecondPressWhileThePlanIsMadeMakesNoSecondPlan) {
    test::waitFor(m_model.scan());
    ASSERT_FALSE(m_model.selected().empty());
    int plans = 0;
    // Adds 1 for a plan notice and 0 for other fields, so the sum is the number of plans
    // published.
    QObject::connect(&m_model, &Model::changed, [&](Model::Field field) { plans += field == Model::Field::plan; });

    // Keeps the first press unfinished until release(), so the second one surely arrives while the
    // plan is still being made.
    test::HeldWorkPool held;
    QCoro::Task<> first = m_model.prepareClean();
    QCoro::Task<> second = m_model.prepareClean();
    held.release();
    test::waitFor(std::move(first));
    test::waitFor(std::move(second));
    EXPECT_EQ(plans, 1);
    EXPECT_TRUE(m_model.confirmPlan());

    m_model.setConfirmPlan(false);
    test::waitFor(m_model.prepareClean());
    // The total since the start: one from the two early presses and one from this press. It shows
    // that the guard is lifted when the plan is done.
    EXPECT_EQ(plans, 2) << "the next press once the plan is made";
}

TEST_F(CleaningRoad, OwnerCheckFindsTheFindingThroughALinkedHome) {
    test::waitFor(m_model.scan());
    // A second way to the same home. Paths through it differ as text but lead to the same files.
    const fs::path link = fs::path(m_fixture->root()) / "home-link";
    fs::create_directory_symlink(m_fixture->home(), link);

    // The finding carries the linked text, the plan the approved real path.
    std::vector<Finding> findings = m_model.findings();
    const auto cache = std::ranges::find(findings, cachePath(), &Finding::path);
    ASSERT_NE(cache, findings.end());
    cache->path = (link / "Library/Caches/com.example.app").string();
    cache->mustBeClosed = {"com.example.app"};
    // The engine resolves the link while preparing, so the plan holds the real path and the
    // finding the linked one. Comparing the two as plain text would miss the owner and let the
    // cache go.
    const CleanupPlan plan = m_model.core()->prepare({Finding{*cache}.request()});
    ASSERT_EQ(plan.items.size(), 1u);
    ASSERT_EQ(plan.items[0].approved.path, cachePath());
    m_model.setFindings(findings);

    // Started after the plan was prepared, so the check has to happen while the plan is carried
    // out.
    runExampleApp();
    test::waitFor(m_model.executePlan(plan));
    EXPECT_EQ(m_model.error(), "Některá aplikace se mezitím spustila. Nic se neodstranilo, zkus to znovu.");
    EXPECT_TRUE(fs::exists(cachePath()));
    EXPECT_FALSE(m_model.busy());
}

// Both findings lie directly in Library/Caches, so an owner check that looked at the shared folder
// instead of the item would block the free plan too.
TEST_F(CleaningRoad, OnlyAnItemWhoseOwnApplicationRunsStopsThePlan) {
    test::waitFor(m_model.scan());
    const CleanupPlan free = m_model.core()->prepare({request(logPath(), "Mezipaměť")});
    const CleanupPlan owned = m_model.core()->prepare({request(logPath(), "Mezipaměť"), request(cachePath(), "Mezipaměť")});
    ASSERT_EQ(free.items.size(), 1u);
    ASSERT_EQ(owned.items.size(), 2u);
    std::vector<Finding> findings = m_model.findings();
    const auto cache = std::ranges::find(findings, cachePath(), &Finding::path);
    ASSERT_NE(cache, findings.end());
    cache->mustBeClosed = {"com.example.app"};
    m_model.setFindings(findings);
    runExampleApp();

    // The blocked plan goes first, while both folders exist. The free plan moves the log folder,
    // so the other order could not show that nothing of the blocked plan moved.
    test::waitFor(m_model.executePlan(owned));
    EXPECT_EQ(m_model.error(), "Některá aplikace se mezitím spustila. Nic se neodstranilo, zkus to znovu.");
    EXPECT_TRUE(fs::exists(logPath()) && fs::exists(cachePath())) << "nothing of the plan moved";

    test::waitFor(m_model.executePlan(free));
    EXPECT_EQ(m_model.error(), std::nullopt) << "a finding beside the blocked one, in its folder, goes";
    EXPECT_EQ(m_model.message(), "Hotovo: 1 položek.");
    EXPECT_FALSE(fs::exists(logPath()));
    EXPECT_TRUE(fs::exists(cachePath()));
}

TEST_F(CleaningRoad, TheCleanPlanAsksWhichApplicationsRunAtCleanTimeNotAtTheScan) {
    test::waitFor(m_model.scan());
    ASSERT_TRUE(m_model.selected().contains(cachePath())) << "nothing ran at the scan";

    runExampleApp();
    test::waitFor(m_model.prepareClean());

    ASSERT_TRUE(m_model.plan().has_value());
    // The cache is still in the selection made by the scan; it is planning that leaves it out.
    EXPECT_FALSE(std::ranges::any_of(m_model.plan()->items,
                                     [&](const PlanItem& item) { return item.approved.path == cachePath(); }))
        << "the application started after the scan keeps its cache";
    EXPECT_EQ(m_model.skippedRunning(), std::vector<std::string>{"com.example.app"});
}

// The selection is gone through on the Model's workers, not on the window's
// thread: with every worker held, the press returns and nothing of it is
// there yet, the skipped applications (found in the same pass as the
// requests) included; once the workers are free, all of it arrives.
TEST_F(CleaningRoad, ThePressGoesThroughTheSelectionOnAWorkerAndReturnsAtOnce) {
    test::waitFor(m_model.scan());
    ASSERT_TRUE(m_model.selected().contains(cachePath()));
    runExampleApp();

    std::promise<void> release;
    // Shared, because each blocking task below keeps its own copy to wait on.
    const std::shared_future<void> released = release.get_future().share();
    // Frees the workers on leaving the test as well, so a failed assertion does not leave them
    // waiting for good. The exchange lets the promise be set once; a second set_value() would
    // throw.
    struct Release {
        std::promise<void>& promise;
        bool done = false;
        void operator()() { if (!std::exchange(done, true)) promise.set_value(); }
        ~Release() { (*this)(); }
    } freeWorkers{release};
    // One blocking task for each thread the pool may have, so no worker is left to take the
    // planning.
    for (int i = 0; i < workPool()->maxThreadCount(); ++i) workPool()->start([released] { released.wait(); });

    QCoro::Task<> pressing = m_model.prepareClean();
    // Read before the event loop has run. A value here could only have been put in place by the
    // press itself, on this thread.
    EXPECT_EQ(m_model.skippedRunning(), std::vector<std::string>{}) << "the selection was gone through at the press";
    EXPECT_FALSE(m_model.confirmPlan());

    // Must come before waitFor(): with the workers still held, its event loop would not end.
    freeWorkers();
    test::waitFor(std::move(pressing));
    EXPECT_EQ(m_model.skippedRunning(), std::vector<std::string>{"com.example.app"});
    ASSERT_TRUE(m_model.plan().has_value());
    EXPECT_TRUE(std::ranges::any_of(m_model.plan()->items,
                                    [&](const PlanItem& item) { return item.approved.path == logPath(); }));
    EXPECT_TRUE(m_model.confirmPlan());
}

TEST_F(CleaningRoad, EmptyingTheTrashDeletesThePlannedEntriesRecordsThemAndPlansAgain) {
    // Two entries at the top of the Trash, a file and a folder; the folder counts as one whatever
    // it holds.
    const std::string old = m_fixture->write(".Trash/stary.zip", std::string(3000, 'z'));
    const std::string folder = m_fixture->path(".Trash/Fotky");
    m_fixture->write(".Trash/Fotky/a.jpg", std::string(5000, 'a'));
    test::waitFor(m_model.scan());
    ASSERT_TRUE(m_model.trash().has_value());
    ASSERT_EQ(m_model.trash()->items.size(), 2u);
    // A copy, because emptying ends in a rescan that replaces the model's own plan.
    const TrashPlan plan = *m_model.trash();
    m_fixture->write(".Trash/novy.txt", "came after the plan");

    test::waitFor(m_model.emptyTrash(plan));

    EXPECT_EQ(m_model.error(), std::nullopt);
    EXPECT_EQ(m_model.message(), QStringLiteral("Hotovo: 2 položek."));
    EXPECT_FALSE(m_model.busy());
    EXPECT_FALSE(fs::exists(old));
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::exists(m_fixture->path(".Trash/novy.txt"))) << "only what the plan listed goes";
    // One journal record for each entry, so the photo inside the folder gets none of its own.
    EXPECT_EQ(std::ranges::count(m_model.history(), Phase::emptied, &LogRecord::phase), 2);
    ASSERT_TRUE(m_model.trash().has_value());
    ASSERT_EQ(m_model.trash()->items.size(), 1u) << "the rescan planned the Trash as it is now";
    EXPECT_EQ(m_model.trash()->items[0].path, m_fixture->path(".Trash/novy.txt"));
}

TEST_F(CleaningRoad, EmptyingTheTrashWithoutAScanAsksForOne) {
    m_fixture->write(".Trash/stary.zip", "zip");
    // No scan has run, so there is no engine yet. The plan handed in does not matter; the model
    // must answer with a request to scan.
    test::waitFor(m_model.emptyTrash(TrashPlan{}));
    EXPECT_EQ(m_model.error(), QStringLiteral("Jádro není připravené. Spusť sken znovu."));
    EXPECT_TRUE(fs::exists(m_fixture->path(".Trash/stary.zip")));
}

TEST_F(CleaningRoad, ReportNamesTheFirstFiveFailuresWithTheirReasonsAndCountsAll) {
    test::waitFor(m_model.scan());
    // One success and three failures here, four more below, so 7 failed. The report names f1 to f5
    // and leaves f6 and f7 to the count. The empty system text of f3 gives a name without
    // brackets.
    std::vector<ItemResult> results{{Uuid::random(), "/done/ok", std::nullopt},
                                    {Uuid::random(), "/failed/f1", SafetyError::system("Operation not permitted")},
                                    {Uuid::random(), "/failed/f2", SafetyError::changedSincePlan()},
                                    {Uuid::random(), "/failed/f3", SafetyError::system("")}};
    for (int i = 4; i <= 7; ++i)
        results.push_back({Uuid::random(), "/failed/f" + std::to_string(i), SafetyError::skipped()});
    // The results are made up and handed in directly, so none of these paths has to exist on disk.
    test::waitFor(m_model.applyResults(results, m_model.core()));
    EXPECT_EQ(m_model.message(), std::nullopt) << "a result with failures is no success";
    EXPECT_EQ(m_model.error(), "Hotovo: 1 položek. Nepodařilo se 7: f1 (Operation not permitted), "
                               "f2 (Položka se mezitím změnila), f3, f4 (Přeskočeno), f5 (Přeskočeno)");
}

// A folder sealed immutable refuses even root: the engine's reason reaches
// the report in the app's own Czech words, whole from the rename's errno on.
TEST_F(CleaningRoad, AFailureReportSaysWhyInCzech) {
    if (!test::runningAsRoot()) GTEST_SKIP() << "only root seals a folder";
    test::waitFor(m_model.scan());
    ASSERT_TRUE(m_model.selected().contains(logPath()));
    // The example cache is ticked by the scan too; narrowing the choice leaves a plan of one item
    // and a report with one name.
    m_model.setSelected({logPath()});
    test::waitFor(m_model.prepareClean());
    ASSERT_TRUE(m_model.plan().has_value());
    ASSERT_EQ(m_model.plan()->items.size(), 1u);

    // Set after planning, so the failure comes from the move. Taking the folder out would change
    // its parent, which is what the flag forbids. The object lives to the end of the test, so the
    // last checks still run on the sealed folder.
    const test::ImmutableFlag sealed(parentPath(logPath()));
    if (!sealed.isSet()) GTEST_SKIP() << "the temporary folder's file system keeps no immutable attribute";
    test::waitFor(m_model.executePlan(*m_model.plan()));
    EXPECT_EQ(m_model.error(), "Hotovo: 0 položek. Nepodařilo se 1: org.other.tool (přesun: není dovoleno)");
    EXPECT_TRUE(fs::exists(logPath()));
}

TEST_F(CleaningRoad, ACleanupTakesTheRemovedCopiesOutOfTheDuplicateReport) {
    test::waitFor(m_model.scan());
    const auto group = [](std::string hash, std::vector<std::string> paths) {
        DuplicateGroup result{std::move(hash), 10, {}};
        for (std::string& path : paths) result.files.push_back({std::move(path), {}, {}});
        return result;
    };
    // Group a has three copies and loses one, so two stay. Group b has two and loses one, and a
    // single file is no longer a duplicate. In group c the removal fails, and group e is not part
    // of the results.
    DuplicateReport report;
    report.groups = {group("a", {"/d/a1", "/d/a2", "/d/a3"}), group("b", {"/d/b1", "/d/b2"}),
                     group("c", {"/d/c1", "/d/c2"}), group("e", {"/d/e1", "/d/e2"})};
    m_model.setDuplicates(report);
    m_model.setDupSelected({"/d/a1", "/d/b2", "/d/c1", "/d/e2"});
    const std::vector<ItemResult> results{{Uuid::random(), "/d/a1", std::nullopt},
                                          {Uuid::random(), "/d/b2", std::nullopt},
                                          {Uuid::random(), "/d/c1", SafetyError::skipped()},
                                          {Uuid::random(), "/h/not-a-copy", std::nullopt}};
    test::waitFor(m_model.applyResults(results, m_model.core()));

    ASSERT_TRUE(m_model.duplicates().has_value());
    std::vector<std::vector<std::string>> left;
    for (const DuplicateGroup& kept : m_model.duplicates()->groups) {
        left.emplace_back();
        for (const DuplicateFile& file : kept.files) left.back().push_back(file.path);
    }
    EXPECT_EQ(left, (std::vector<std::vector<std::string>>{{"/d/a2", "/d/a3"}, {"/d/c1", "/d/c2"}, {"/d/e1", "/d/e2"}}))
        << "a group left with one copy goes; a copy that failed stays";
    // Ticks follow the files: a1 and b2 are gone and lose theirs, c1 keeps its tick because it is
    // still there, and e2 was not touched.
    EXPECT_EQ(m_model.dupSelected(), (Model::Paths{"/d/c1", "/d/e2"}));
    // Three successes, since the path outside the duplicate groups counts as well.
    EXPECT_EQ(m_model.error(), "Hotovo: 3 položek. Nepodařilo se 1: c1 (Přeskočeno)");
}

TEST_F(CleaningRoad, AnExpiredOrForeignPlanReportsTheEnginesSentence) {
    test::waitFor(m_model.scan());
    const CleanupPlan plan = m_model.core()->prepare({request(logPath(), "why")});
    (void)m_model.makeCore();
    // The plan was made by the engine before makeCore() built another. The new one does not know
    // it and refuses, so the file stays.
    test::waitFor(m_model.executePlan(plan));
    EXPECT_EQ(m_model.error(), "Potvrzení vypršelo, zkus to znovu.");
    EXPECT_TRUE(fs::exists(logPath()));
}

// The Trash plan the last junk scan made, confirmed after other work: another
// page rebuilt the engine, or the plan outlived its time. Confirming carries
// it out when the Trash is as planned, shows the Trash as it is now for one
// more confirmation when it changed, and says so when it was emptied
// meanwhile; it never ends in a retry that fails, nor in silence.
enum class TrashMeanwhile { asPlanned, grown, emptied };

// One row of the table below. The rule is also used as the test's name, so it must be unique and
// made of letters, digits or underscores.
struct LateTrashCase {
    const char* rule;
    bool rebuildEngine;
    std::chrono::seconds later;
    TrashMeanwhile meanwhile;
};

// gtest finds this by its name and prints the rule in messages instead of the raw bytes of the
// struct.
void PrintTo(const LateTrashCase& c, std::ostream* out) { *out << c.rule; }

class LateTrashConfirmation : public ::testing::TestWithParam<LateTrashCase> {
protected:
    std::shared_ptr<Fixture> m_fixture = std::make_shared<Fixture>();
    test::TestFacilities m_doubles;
    // Declared before the model because the clock given to it reads this value. Raising it moves
    // the model's time forward without waiting.
    std::chrono::seconds m_offset{0};
    // Built by a lambda called on the spot, since the clock has to be in the facilities before the
    // model receives them.
    Model m_model{m_fixture, [this] {
                      ModelFacilities facilities = m_doubles.facilities();
                      facilities.clock = [this] { return systemNow() + m_offset; };
                      return facilities;
                  }()};
};

TEST_P(LateTrashConfirmation, CarriesOutOrAsksOnceMoreOrSaysWhy) {
    const LateTrashCase& c = GetParam();
    const std::string old = m_fixture->write(".Trash/stary.zip", std::string(3000, 'z'));
    const std::string photos = m_fixture->path(".Trash/Fotky");
    m_fixture->write(".Trash/Fotky/a.jpg", std::string(5000, 'a'));
    test::waitFor(m_model.scan());
    ASSERT_TRUE(m_model.trash().has_value());
    // Copied as the dialog would have shown it; the model's own plan may be replaced before the
    // confirmation.
    const TrashPlan shown = *m_model.trash();
    ASSERT_EQ(shown.items.size(), 2u);

    // A storage scan stands for work on another page that rebuilds the engine, so the shown plan
    // belongs to an earlier one.
    if (c.rebuildEngine) test::waitFor(m_model.scanStorage());
    // Moved after the scan, so the plan carries the earlier time and the confirmation the later
    // one. With 0 the clock stays true.
    m_offset = c.later;
    const std::string newcomer = m_fixture->path(".Trash/novy.txt");
    if (c.meanwhile == TrashMeanwhile::grown) m_fixture->write(".Trash/novy.txt", "came after the plan");
    if (c.meanwhile == TrashMeanwhile::emptied) {
        fs::remove(old);
        fs::remove_all(photos);
    }

    test::waitFor(m_model.emptyTrash(shown));
    EXPECT_FALSE(m_model.busy());
    // gtest evaluates the streamed text only when the check fails, and then there is an error to
    // read.
    EXPECT_EQ(m_model.error(), std::nullopt) << m_model.error()->toStdString();
    // Two outcomes are final and return. A grown Trash leaves the switch and goes on to the second
    // confirmation.
    switch (c.meanwhile) {
    case TrashMeanwhile::asPlanned:
        EXPECT_EQ(m_model.message(), QStringLiteral("Hotovo: 2 položek."));
        EXPECT_FALSE(fs::exists(old) || fs::exists(photos));
        return;
    case TrashMeanwhile::emptied:
        EXPECT_EQ(m_model.message(), QStringLiteral("Koš už je prázdný.")) << "the closed dialog is not the only word";
        EXPECT_FALSE(m_model.confirmTrash()) << "nothing to confirm";
        ASSERT_TRUE(m_model.trash().has_value());
        EXPECT_TRUE(m_model.trash()->items.empty()) << "the Trash rows read it as it is now";
        return;
    case TrashMeanwhile::grown: break;
    }
    EXPECT_TRUE(fs::exists(old) && fs::exists(photos) && fs::exists(newcomer)) << "nothing goes unconfirmed";
    EXPECT_TRUE(m_model.confirmTrash()) << "the Trash as it is now waits for its confirmation";
    ASSERT_TRUE(m_model.trash().has_value());
    // The two entries shown before plus the newcomer, so the user now sees what would really be
    // deleted.
    ASSERT_EQ(m_model.trash()->items.size(), 3u);

    // Plays the user confirming the new plan: the dialog closes, and the plan of three entries is
    // handed in. This time nothing has changed, so it is carried out.
    m_model.setConfirmTrash(false);
    test::waitFor(m_model.emptyTrash(*m_model.trash()));
    EXPECT_EQ(m_model.error(), std::nullopt) << m_model.error()->toStdString();
    EXPECT_EQ(m_model.message(), QStringLiteral("Hotovo: 3 položek."));
    EXPECT_FALSE(fs::exists(old) || fs::exists(photos) || fs::exists(newcomer));
}

// Two reasons for a late confirmation, each with the three states of the Trash, give six cases.
// The rebuild rows leave the clock alone and the time rows keep the engine, so a failure points to
// one cause.
INSTANTIATE_TEST_SUITE_P(
    AfterOtherWork, LateTrashConfirmation,
    ::testing::Values(
        LateTrashCase{"engineRebuiltTrashAsPlanned", true, std::chrono::seconds(0), TrashMeanwhile::asPlanned},
        LateTrashCase{"engineRebuiltTrashChanged", true, std::chrono::seconds(0), TrashMeanwhile::grown},
        LateTrashCase{"engineRebuiltTrashEmptied", true, std::chrono::seconds(0), TrashMeanwhile::emptied},
        LateTrashCase{"planOutlivedItsTimeTrashAsPlanned", false, std::chrono::seconds(901), TrashMeanwhile::asPlanned},
        LateTrashCase{"planOutlivedItsTimeTrashChanged", false, std::chrono::seconds(901), TrashMeanwhile::grown},
        LateTrashCase{"planOutlivedItsTimeTrashEmptied", false, std::chrono::seconds(901), TrashMeanwhile::emptied}),
    [](const auto& info) { return std::string(info.param.rule); });

// An application bundle whose programs are copies of /bin/sleep.
class Uninstall : public CleaningRoad {
protected:
    // The bundle has to be complete before the scan; the scan itself is needed for the engine that
    // planUninstall() asks for.
    void SetUp() override {
        m_bundle = m_fixture->applications() + "/Tool.app";
        fs::create_directories(m_bundle + "/Contents/MacOS");
        fs::create_directories(m_bundle + "/Contents/Helpers");
        fs::copy_file("/bin/sleep", m_bundle + "/Contents/MacOS/Tool");
        fs::copy_file("/bin/sleep", m_bundle + "/Contents/Helpers/agent");
        test::waitFor(m_model.scan());
    }
    // Ends whatever a test left running, also after a failed assertion, before the sandbox goes.
    // Killing a process that was not started does nothing.
    void TearDown() override {
        for (QProcess* process : {&m_helper, &m_main}) {
            process->kill();
            process->waitForFinished();
        }
    }

    // A fatal assertion in here leaves just this helper, not the test that called it.
    void start(QProcess& process, const std::string& program) {
        process.start(QString::fromStdString(program), {QStringLiteral("60")});
        ASSERT_TRUE(process.waitForStarted());
    }

    // Plans the bundle's removal as the uninstall planner leaves it.
    CleanupPlan planUninstall() {
        const CleanupPlan plan = m_model.core()->prepare({request(m_bundle, "Odinstalace: Tool", Destination::trash)});
        // Lists the processes as they are now, so a test has to start its programs before it
        // plans.
        m_model.setHelpers(processes(m_bundle));
        m_model.setUninstalling(tool(m_bundle));
        return plan;
    }

    std::string m_bundle;
    QProcess m_helper;
    QProcess m_main;
};

TEST_F(Uninstall, EndsTheHelpersThenMovesTheBundle) {
    start(m_helper, m_bundle + "/Contents/Helpers/agent");
    const CleanupPlan plan = planUninstall();
    ASSERT_EQ(plan.items.size(), 1u);
    ASSERT_EQ(m_model.helpers().size(), 1u);

    test::waitFor(m_model.executePlan(plan));

    // The copied program sleeps for 60 seconds, so being finished already means it was ended
    // early. CrashExit is how Qt reports a process that died from a signal.
    EXPECT_EQ(m_helper.state(), QProcess::NotRunning) << "the helper got SIGTERM and ended";
    EXPECT_EQ(m_helper.exitStatus(), QProcess::CrashExit);
    EXPECT_FALSE(m_model.uninstalling().has_value());
    EXPECT_EQ(m_model.error(), std::nullopt);
    EXPECT_EQ(m_model.message(), "Hotovo: 1 položek.");
    EXPECT_FALSE(fs::exists(m_bundle));
}

// The main program already runs when the plan is prepared, and the engine still makes the plan.
// The refusal comes from executePlan(), which checks again before it moves anything.
TEST_F(Uninstall, RefusesWhileTheMainProgramRuns) {
    start(m_main, m_bundle + "/Contents/MacOS/Tool");
    const CleanupPlan plan = planUninstall();
    test::waitFor(m_model.executePlan(plan));

    EXPECT_EQ(m_model.error(), "Tool mezitím běží. Ukonči ji a zkus to znovu.");
    EXPECT_FALSE(m_model.uninstalling().has_value());
    EXPECT_FALSE(m_model.busy());
    EXPECT_EQ(m_main.state(), QProcess::Running) << "the main program is never signalled";
    EXPECT_TRUE(fs::exists(m_bundle));
}

TEST_F(Uninstall, RefusesAPlanWhoseFirstItemIsNotTheBundle) {
    // The reason reads like an uninstall, but the item is a cache folder. The model has to compare
    // the path with the bundle's, not rely on the text.
    const CleanupPlan plan = m_model.core()->prepare({request(logPath(), "Odinstalace: Tool")});
    m_model.setUninstalling(tool(m_bundle));
    test::waitFor(m_model.executePlan(plan));
    EXPECT_EQ(m_model.error(), "Aplikaci nejde odinstalovat, nic se nezměnilo.");
    // The mark is cleared on refusal too, so the next plan is not judged as this uninstall.
    EXPECT_FALSE(m_model.uninstalling().has_value());
    EXPECT_TRUE(fs::exists(logPath()));
}

TEST(CloudTrash, CountsDirectNamesButTheFinderFile) {
    Fixture fixture;
    EXPECT_EQ(Model::cloudTrashCount(fixture.home()), 0) << "a missing folder counts 0";
    fixture.write("Library/Mobile Documents/.Trash/a.txt", "a");
    fixture.write("Library/Mobile Documents/.Trash/.DS_Store", "x");
    fixture.write("Library/Mobile Documents/.Trash/folder/inner.txt", "b");
    // a.txt and the folder make 2. The file inside the folder is not counted, and neither is
    // .DS_Store.
    EXPECT_EQ(Model::cloudTrashCount(fixture.home()), 2);
}

// The list the user clicked may be older than the process table, and the system gives pids out
// again. The model therefore compares the name with the application now holding pid 77 before it
// asks that one to end.
TEST(Quit, SignalsOnlyTheSameNamedProgramAndReports) {
    test::TestFacilities doubles;
    RunningApplication editor;
    editor.pid = 77;
    editor.name = "Editor";
    editor.executable = "/A/Editor.app/Contents/MacOS/e";
    doubles.workspace->running = {editor};
    Model model(nullptr, doubles.facilities("/nonexistent/home"));

    model.quit({.pid = 77, .name = "Jiná", .bytes = 0, .executable = {}});
    EXPECT_EQ(model.error(), "Jiná se nepodařilo ukončit.");
    EXPECT_TRUE(doubles.workspace->calls.empty()) << "a reused pid is never signalled";

    model.quit({.pid = 77, .name = "Editor", .bytes = 0, .executable = {}});
    EXPECT_EQ(model.message(), "Požádal jsem Editor o ukončení.");
    EXPECT_EQ(model.error(), std::nullopt);
    // The row handed in has no executable, so the path in this call comes from the workspace's
    // record. It is the single call of the test, as the first attempt made none.
    EXPECT_EQ(doubles.workspace->calls, std::vector<std::string>{"terminate 77 /A/Editor.app/Contents/MacOS/e"});
}

} // namespace
} // namespace velmora
