// The application operations on a sandbox: the catalog and its leftovers,
// picking an application, planning an uninstall or a leftover removal.
#include "Model/Model.h"
#include "Safety/Exclusions.h"
#include "Support/ImmutableFlag.h"
#include "VelmoraMain/Doubles/PlantedApps.h"
#include "VelmoraMain/Doubles/TestFacilities.h"
#include "VelmoraMain/Doubles/WaitFor.h"

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace velmora {
namespace {

// Runs the model's application operations on a sandbox with two planted bundles, their support
// files, and the files of a third application that has no bundle. Tests load the catalog first,
// since app() searches the loaded list, then pick an application or tick leftovers, and inspect
// the plan that comes out. Planning and carrying out are separate steps: a plan waits in the model
// with its confirmation flag until a test executes it, through the engine or through
// executePlan().
class ModelApps : public ::testing::Test {
protected:
    void SetUp() override {
        m_fixture = std::make_shared<Fixture>();
        m_editor = test::plantApp(m_fixture->applications(), "Písař", "cz.pisar.editor", "2.4");
        m_viewer = test::plantApp(m_fixture->applications(), "Prohlížeč", "cz.pisar.viewer");
        // This path names the file inside the cache folder, as m_data does for its own folder. The
        // model lists the folders, so tests compare with the parent path.
        m_caches = test::plantFile(*m_fixture, "Library/Caches/cz.pisar.editor/cache.db", std::string(4000, 'c'));
        m_prefs = test::plantFile(*m_fixture, "Library/Preferences/cz.pisar.editor.plist", "<plist/>");
        m_data = test::plantFile(*m_fixture, "Library/Application Support/cz.pisar.editor/dokument.txt", "moje");
        test::plantFile(*m_fixture, "Library/Caches/cz.pisar.viewer/c.bin", "v");
        // Left behind by an application that is no longer installed.
        m_leftCache = test::plantFile(*m_fixture, "Library/Caches/org.zanikla.kreslic/k.bin", std::string(900, 'k'));
        m_leftPrefs = test::plantFile(*m_fixture, "Library/Preferences/org.zanikla.kreslic.plist", "<plist/>");
        m_model = std::make_unique<Model>(m_fixture, m_doubles.facilities());
    }
    // The model goes first, while this fixture still holds the sandbox it works in.
    void TearDown() override {
        m_model.reset();
        m_fixture.reset();
    }

    // Throws instead of asserting because a fatal gtest assertion needs a function that returns
    // void. The reference points into the model's list, so a test that needs the record beyond the
    // next load takes a copy.
    [[nodiscard]] const InstalledApp& app(const std::string& path) const {
        const auto& installed = m_model->installed();
        const auto found = std::ranges::find(installed, path, &InstalledApp::path);
        if (found == installed.end()) throw std::runtime_error("not installed: " + path);
        return *found;
    }

    test::TestFacilities m_doubles;
    std::shared_ptr<Fixture> m_fixture;
    std::unique_ptr<Model> m_model;
    std::string m_editor, m_viewer, m_caches, m_prefs, m_data, m_leftCache, m_leftPrefs;
};

TEST_F(ModelApps, LeftoverIsFoundPlannedAndQuarantined) {
    std::vector<Model::Field> order;
    // Connected before the load and limited to two fields, so the recorded order holds just the
    // catalog and the leftover notices and not those for busy or the selection.
    QObject::connect(m_model.get(), &Model::changed, [&](Model::Field field) {
        if (field == Model::Field::installed || field == Model::Field::orphans) order.push_back(field);
    });
    // A tick from an earlier list, planted so that the empty selection after the load proves that
    // the load cleared it.
    m_model->setSelectedOrphans({"/stale/choice"});
    test::waitFor(m_model->loadApps());

    EXPECT_FALSE(m_model->busy());
    ASSERT_EQ(m_model->installed().size(), 2u);
    EXPECT_EQ(m_model->installed()[0].name, "Písař");
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], Model::Field::installed) << "the list is published before the leftover search";
    EXPECT_TRUE(m_model->selectedOrphans().empty()) << "every load starts with nothing ticked";
    ASSERT_EQ(m_model->orphans().size(), 1u);
    const Orphan& group = m_model->orphans()[0];
    Model::Paths files;
    for (const RelatedFile& file : group.files) files.insert(file.path);
    // The cache is reported as its whole folder, the preferences as the single file.
    EXPECT_EQ(files, (Model::Paths{fs::path(m_leftCache).parent_path().string(), m_leftPrefs}));

    // An uninstall is marked as under way on purpose; planning the leftovers has to take that mark
    // away.
    m_model->setUninstalling(app(m_editor));
    m_model->setSelectedOrphans(files);
    test::waitFor(m_model->removeOrphans());
    EXPECT_EQ(m_model->uninstalling(), std::nullopt) << "a leftover plan is never an uninstall";
    ASSERT_TRUE(m_model->plan());
    EXPECT_TRUE(m_model->confirmPlan());
    const CleanupPlan plan = *m_model->plan();
    ASSERT_EQ(plan.items.size(), 2u);
    for (const PlanItem& item : plan.items) {
        EXPECT_EQ(item.reason, "Zbytek po aplikaci");
        EXPECT_EQ(item.destination, Destination::quarantine);
    }

    // Goes straight to the engine, past the model's executePlan(). The model therefore learns of
    // the two moves from the journal, at the load further down.
    const std::vector<ItemResult> results = m_model->core()->execute(plan, false);
    ASSERT_EQ(results.size(), 2u);
    for (const ItemResult& result : results) EXPECT_FALSE(result.error) << result.path;
    EXPECT_FALSE(fs::exists(m_leftPrefs));
    EXPECT_FALSE(fs::exists(m_leftCache));
    const std::vector<LogRecord> journal = m_model->core()->log().current();
    ASSERT_EQ(journal.size(), 2u);
    for (const LogRecord& record : journal) {
        // Fatal, because the next lines dereference the stored path.
        ASSERT_TRUE(record.storedPath);
        EXPECT_TRUE(record.storedPath->starts_with(m_model->core()->quarantineRoot())) << *record.storedPath;
        EXPECT_TRUE(fs::exists(*record.storedPath));
    }

    test::waitFor(m_model->loadApps());
    EXPECT_TRUE(m_model->orphans().empty()) << "the quarantined leftovers are no longer found";
    EXPECT_EQ(m_model->history().size(), 2u) << "the load reads the journal";
}

TEST_F(ModelApps, PickPreselectsCertainFilesAndDropsAStaleResult) {
    test::waitFor(m_model->loadApps());

    // Choosing again before the first files arrive: only the last choice is shown.
    QCoro::Task<> first = m_model->pick(m_editor);
    // Both picks are started before either is awaited. The first one's files can reach the main
    // thread only once the event loop runs, and by then the second choice has been made.
    QCoro::Task<> second = m_model->pick(m_viewer);
    test::waitFor(std::move(first));
    test::waitFor(std::move(second));
    EXPECT_EQ(m_model->pickedApp(), m_viewer);
    ASSERT_EQ(m_model->related().size(), 1u);
    EXPECT_EQ(m_model->related()[0].path, fs::path(m_model->home()) / "Library/Caches/cz.pisar.viewer");

    test::waitFor(m_model->pick(m_editor));
    const std::string dataFolder = fs::path(m_data).parent_path().string();
    const std::string cacheFolder = fs::path(m_caches).parent_path().string();
    Model::Paths found;
    for (const RelatedFile& file : m_model->related()) found.insert(file.path);
    EXPECT_EQ(found, (Model::Paths{cacheFolder, m_prefs, dataFolder}));
    // Three files are found and two are ticked: the cache and the preferences. The data folder
    // stays in the list but has to be chosen by hand.
    EXPECT_EQ(m_model->selectedRelated(), (Model::Paths{cacheFolder, m_prefs}))
        << "the application's data folder may hold the user's work and starts unchosen";
    EXPECT_TRUE(m_model->systemParts().empty());

    // An unknown path is still remembered as the choice, but nothing of the editor picked before
    // it may remain in the lists.
    test::waitFor(m_model->pick(std::string("/not/installed.app")));
    EXPECT_EQ(m_model->pickedApp(), "/not/installed.app");
    EXPECT_TRUE(m_model->related().empty());
    EXPECT_TRUE(m_model->selectedRelated().empty());

    // A reload keeps a chosen application that is still there and drops one that is gone.
    test::waitFor(m_model->pick(m_editor));
    // Ticks are cleared first, so finding them set again shows that the reload repeated the pick
    // and did not just keep the old selection.
    m_model->setSelectedRelated({});
    test::waitFor(m_model->loadApps());
    EXPECT_EQ(m_model->pickedApp(), m_editor);
    EXPECT_EQ(m_model->selectedRelated(), (Model::Paths{cacheFolder, m_prefs})) << "picked again";
    // The bundle vanishes behind the model's back; the next load has to notice and give up the
    // choice.
    fs::remove_all(m_editor);
    test::waitFor(m_model->loadApps());
    EXPECT_EQ(m_model->pickedApp(), std::nullopt);
}

TEST_F(ModelApps, UninstallPlansTheBundleFirstAndTheChosenFilesInListOrder) {
    test::waitFor(m_model->loadApps());
    test::waitFor(m_model->pick(m_editor));
    const std::vector<RelatedFile> related = m_model->related();
    ASSERT_EQ(related.size(), 3u);
    // Named in reverse and without the middle entry. The plan must still follow the related list:
    // bundle, entry 0, entry 2, which makes three items.
    m_model->setSelectedRelated({related[2].path, related[0].path});
    // An old message is planted to show that planning an uninstall clears it.
    m_model->setMessage(QStringLiteral("dřívější"));

    test::waitFor(m_model->uninstall(app(m_editor)));
    EXPECT_EQ(m_model->error(), std::nullopt) << m_model->error().value_or(QString()).toStdString();
    EXPECT_EQ(m_model->message(), std::nullopt);
    ASSERT_TRUE(m_model->plan());
    EXPECT_TRUE(m_model->confirmPlan());
    ASSERT_TRUE(m_model->uninstalling());
    EXPECT_EQ(m_model->uninstalling()->path, m_editor);
    const CleanupPlan& plan = *m_model->plan();
    ASSERT_EQ(plan.items.size(), 3u);
    EXPECT_EQ(plan.items[0].approved.path, m_editor);
    EXPECT_EQ(plan.items[1].approved.path, related[0].path);
    EXPECT_EQ(plan.items[2].approved.path, related[2].path);
    for (const PlanItem& item : plan.items) {
        EXPECT_EQ(item.reason, "Odinstalace: Písař");
        EXPECT_EQ(item.destination, Destination::trash);
    }
    EXPECT_TRUE(fs::exists(m_editor)) << "planning changes nothing";
}

TEST_F(ModelApps, UninstallOfARefusedBundleShowsTheRefusalAndOpensNoDialog) {
    test::waitFor(m_model->loadApps());
    test::waitFor(m_model->pick(m_editor));
    const InstalledApp editor = app(m_editor);
    // Written after the load and the pick, through a separate object on the same data folder. The
    // refusal can appear only if planning takes the exclusions as they are at that moment.
    Exclusions(m_model->dataDir()).save({m_editor});

    test::waitFor(m_model->uninstall(editor));
    EXPECT_EQ(m_model->plan(), std::nullopt);
    EXPECT_FALSE(m_model->confirmPlan());
    // A refused bundle must leave no uninstall mark behind, or a later plan would be taken for
    // this uninstall.
    EXPECT_EQ(m_model->uninstalling(), std::nullopt);
    ASSERT_TRUE(m_model->error());
    EXPECT_EQ(m_model->error()->toStdString(), Refusal::excluded(m_editor).explanation())
        << "the bundle's refusal, though its related files were accepted";
}

TEST_F(ModelApps, AnUninstallWhoseBundleCannotMoveTouchesNothingElse) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can make the applications folder immutable";
    test::waitFor(m_model->loadApps());
    test::waitFor(m_model->pick(m_editor));
    // One related file besides the bundle gives a plan of two items, the bundle first, so the test
    // can see whether the second is still tried after the first fails.
    m_model->setSelectedRelated({m_prefs});
    test::waitFor(m_model->uninstall(app(m_editor)));
    ASSERT_TRUE(m_model->plan());
    ASSERT_EQ(m_model->plan()->items.size(), 2u);

    // The bundle cannot leave its folder, while the preferences could.
    const std::string applications = fs::path(m_editor).parent_path().string();
    // Moving the bundle out changes the folder that holds it, so sealing that folder stops the
    // move, while the preferences lie in another one. The optional lets the test end the flag's
    // life at a chosen point, right after the attempt, and an early return ends it too.
    std::optional<test::ImmutableFlag> immutable(std::in_place, applications);
    if (!immutable->isSet()) GTEST_SKIP() << "this file system keeps no immutable flag";
    test::waitFor(m_model->executePlan(*m_model->plan()));
    immutable.reset();

    EXPECT_TRUE(fs::exists(m_editor));
    EXPECT_TRUE(fs::exists(m_prefs)) << "the app stayed, so its preferences stay with it";
    ASSERT_TRUE(m_model->error());
    // Only a part of the sentence is compared, as the reason that follows comes from the system.
    EXPECT_TRUE(m_model->error()->contains(QStringLiteral("Nepodařilo se"))) << m_model->error()->toStdString();
}

TEST_F(ModelApps, OnlyTheMainProgramCountsAsRunning) {
    test::waitFor(m_model->loadApps());
    const InstalledApp editor = app(m_editor);
    // The helper lies inside the bundle but outside Contents/MacOS, so it belongs to the bundle's
    // processes without being its main program.
    const std::string helper = m_editor + "/Contents/Helpers/Pomocník";
    fs::create_directories(fs::path(helper).parent_path());
    fs::copy_file("/bin/sleep", helper);

    QProcess helperProcess;
    helperProcess.start(QString::fromStdString(helper), {QStringLiteral("30")});
    ASSERT_TRUE(helperProcess.waitForStarted());
    // A started process may take a moment to show up in the process table under its own path, so
    // the test polls for up to five seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !processes(m_editor).empty(); }, 5000));
    EXPECT_FALSE(m_model->isRunning(editor)) << "a helper alone is not the application";
    test::waitFor(m_model->uninstall(editor));
    EXPECT_TRUE(m_model->confirmPlan());
    ASSERT_EQ(m_model->helpers().size(), 1u);
    EXPECT_EQ(m_model->helpers()[0].path, helper);
    // Dialog and plan are put back by hand. Otherwise the checks after the second attempt would
    // see what the first one left.
    m_model->setConfirmPlan(false);
    m_model->setPlan(std::nullopt);

    QProcess mainProcess;
    mainProcess.start(QString::fromStdString(m_editor + "/Contents/MacOS/Písař"), {QStringLiteral("30")});
    ASSERT_TRUE(mainProcess.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_model->isRunning(editor); }, 5000));
    // The helper is still running here, so the different outcome comes from the main program
    // alone.
    test::waitFor(m_model->uninstall(editor));
    EXPECT_EQ(m_model->error(), QStringLiteral("Písař běží. Nejdřív ji ukonči."));
    EXPECT_EQ(m_model->plan(), std::nullopt);
    EXPECT_FALSE(m_model->confirmPlan());

    // Both are killed before either is waited for; each would otherwise sleep for 30 seconds.
    mainProcess.kill();
    helperProcess.kill();
    mainProcess.waitForFinished();
    helperProcess.waitForFinished();
}

TEST_F(ModelApps, ALoadWhoseEngineCannotBeBuiltKeepsTheListAndReports) {
    test::waitFor(m_model->loadApps());
    ASSERT_EQ(m_model->installed().size(), 2u);
    m_model->setSelectedOrphans({m_leftPrefs});
    fs::create_directories(m_model->dataDir());
    // The temporary stream closes at the end of this statement, so the broken text is on disk
    // before the load reads it.
    std::ofstream(m_model->dataDir() + "/exclusions.json") << "{ torn";

    test::waitFor(m_model->loadApps());
    EXPECT_TRUE(m_model->error());
    EXPECT_FALSE(m_model->busy());
    EXPECT_EQ(m_model->installed().size(), 2u);
    // A load that succeeds starts with nothing ticked. One that fails this early must leave the
    // list and the ticks as they were.
    EXPECT_EQ(m_model->selectedOrphans(), Model::Paths{m_leftPrefs});

    // The exclusions file is still torn, so planning the kept tick fails as well and must not open
    // a dialog.
    test::waitFor(m_model->removeOrphans());
    EXPECT_TRUE(m_model->error());
    EXPECT_FALSE(m_model->confirmPlan());
}

} // namespace
} // namespace velmora
