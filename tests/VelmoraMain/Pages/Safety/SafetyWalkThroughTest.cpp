// The road through the whole window: items cleaned through the engine, the
// history opened from the sidebar's section, one item restored, the other
// deleted for good through its confirmation dialog; then the self-test run from
// its page, leaving no sandbox behind. And an uninstalled application and
// removed leftovers restored from the history: each is back on its page
// without a reload of the page's own. And a launch that stops before the
// history is read: History says why in the banner, never that it is loading.
#include "Controls/PrimaryButton.h"
#include "Model/Model.h"
#include "Controls/RowList.h"
#include "Pages/Apps/AppsView.h"
#include "Pages/Apps/OrphansView.h"
#include "Pages/Safety/HistoryRows.h"
#include "Pages/Safety/HistoryView.h"
#include "Pages/Safety/TestView.h"
#include "Shell/ContentView.h"
#include "Shell/MainWindow.h"
#include "Shell/PageHost.h"
#include "Shell/Sidebar.h"
#include "Shell/SidebarRow.h"
#include "Support/ThrowawayTree.h"
#include "VelmoraMain/Doubles/DialogButtons.h"
#include "VelmoraMain/Doubles/ListRows.h"
#include "VelmoraMain/Doubles/PlantedApps.h"
#include "VelmoraMain/Doubles/TestFacilities.h"
#include "VelmoraMain/Doubles/WaitFor.h"
#include "VelmoraMain/Doubles/WindowScan.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Clicks a history row's button ("restore" or "purge") on the row named `name`;
// false when no such row is listed, or when it left the list before the click.
bool clickRowButton(QAbstractItemView& list, const QString& name, const char* button) {
    const int row = static_cast<int>(test::texts(list).indexOf(name));
    if (row < 0) return false;
    const bool restore = std::string_view(button) == "restore";
    return test::clickRow(list, row, [&](const QRect& rect) {
        return restore ? HistoryRowPainter::restoreRect(rect, &list) : HistoryRowPainter::purgeRect(rect, &list);
    });
}

TEST(SafetyWalkThrough, RestoreOneDeleteTheOtherThenRunTheSelfTest) {
    auto fixture = std::make_shared<Fixture>();
    test::TestFacilities doubles;
    Model model(fixture, doubles.facilities());
    MainWindow window(model);
    ASSERT_TRUE(test::showLaunched(window));
    ASSERT_EQ(model.error(), std::nullopt) << model.error()->toStdString();

    // Cleaned through the model's own engine, as the plan dialog would.
    const std::string installer = fixture->path("Downloads/instalace.dmg");
    const std::string cache = fixture->path("Library/Caches/com.example.app");
    auto core = model.makeCore();
    const CleanupPlan plan = core->prepare({{installer, "Test", Destination::trash, std::nullopt},
                                            {cache, "Test", Destination::quarantine, std::nullopt}});
    ASSERT_EQ(plan.items.size(), 2u);
    for (const ItemResult& result : core->execute(plan, false)) ASSERT_FALSE(result.error) << result.path;
    model.setHistory(core->log().current());
    ASSERT_FALSE(fs::exists(installer));

    model.setSection(Section::history);
    auto* page = qobject_cast<HistoryView*>(window.content().pageHost().currentPage());
    ASSERT_NE(page, nullptr);
    QAbstractItemView& list = *page->list();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.model()->rowCount() == 2; }, 10000));

    ASSERT_TRUE(clickRowButton(list, QStringLiteral("instalace.dmg"), "restore"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.message() == QStringLiteral("Obnoveno."); }, 10000));
    EXPECT_EQ(test::readWholeFile(installer), "dmg") << "back at its place with its content";
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.model()->rowCount() == 1; }, 10000));

    ASSERT_TRUE(clickRowButton(list, QStringLiteral("com.example.app"), "purge"));
    ASSERT_TRUE(model.purging());
    const LogRecord purging = *model.purging();
    EXPECT_EQ(purging.originalPath, cache);
    QAbstractButton* confirm = test::dialogButton(window, QStringLiteral("Smazat trvale"));
    ASSERT_NE(confirm, nullptr) << "the purge dialog with its confirming button";
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.message() == QStringLiteral("Trvale smazáno."); }, 10000))
        << model.error().value_or(QString()).toStdString();
    EXPECT_FALSE(fs::exists(*purging.storedPath));
    EXPECT_TRUE(QTest::qWaitFor([&] { return list.model()->rowCount() == 0; }, 10000));
    EXPECT_TRUE(page->emptyTextShown());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::ranges::none_of(model.history(), [](const LogRecord& r) { return r.phase == Phase::done; }); },
        10000))
        << "the journal read again";
    for (const LogRecord& record : model.history())
        EXPECT_EQ(record.phase, record.originalPath == cache ? Phase::purged : Phase::restored) << record.originalPath;

    std::string sandbox;
    model.setSelfTestEngine([&sandbox](const Fixture& f) {
        sandbox = f.root();
        return f.core(Mode::live, {}, nullptr, systemNow);
    });
    model.setSection(Section::test);
    auto* test = qobject_cast<TestView*>(window.content().pageHost().currentPage());
    ASSERT_NE(test, nullptr);
    QTest::mouseClick(test->runButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return test->allGoodShown(); }, 20000));
    EXPECT_EQ(test->lines().size(), 6u);
    EXPECT_FALSE(sandbox.empty());
    EXPECT_FALSE(fs::exists(sandbox));
    EXPECT_NE(sandbox, fixture->root()) << "the self-test makes a sandbox of its own";
    EXPECT_TRUE(fs::exists(fixture->home())) << "and leaves the model's alone";
}

// Waits for the window's one confirmation dialog, confirms it and waits for the operation's report.
bool confirmAndWait(MainWindow& window, const Model& model, const QString& button) {
    QAbstractButton* confirm = test::dialogButton(window, button);
    if (!confirm) return false;
    QTest::mouseClick(confirm, Qt::LeftButton);
    return QTest::qWaitFor([&] { return (model.message() || model.error()) && !model.busy(); }, 20000);
}

TEST(SafetyWalkThrough, RestoredThingsComeBackOnTheirPages) {
    auto fixture = std::make_shared<Fixture>();
    const std::string editor = test::plantApp(fixture->applications(), "Písař", "cz.pisar.editor", "2.4");
    test::plantApp(fixture->applications(), "Prohlížeč", "cz.pisar.viewer");
    // Left behind by an application that is no longer installed.
    test::plantFile(*fixture, "Library/Caches/org.zanikla.kreslic/k.bin", std::string(900, 'k'));
    test::plantFile(*fixture, "Library/Preferences/org.zanikla.kreslic.plist", "<plist/>");
    test::TestFacilities doubles;
    Model model(fixture, doubles.facilities());
    MainWindow window(model);
    ASSERT_TRUE(test::showLaunched(window));
    PageHost& pages = window.content().pageHost();

    model.setSection(Section::apps);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.busy() && model.installed().size() == 2; }, 20000));
    auto* apps = qobject_cast<AppsView*>(pages.currentPage());
    ASSERT_NE(apps, nullptr);
    QAbstractItemView* appList = apps->appList();
    const int editorRow = static_cast<int>(test::texts(*appList).indexOf(QStringLiteral("Písař")));
    ASSERT_GE(editorRow, 0);
    QTest::mouseClick(appList->viewport(), Qt::LeftButton, {},
                      appList->visualRect(appList->model()->index(editorRow, 0)).center());
    ASSERT_EQ(model.pickedApp(), editor);
    QTest::mouseClick(apps->findChild<PrimaryButton*>(QStringLiteral("uninstall")), Qt::LeftButton);
    ASSERT_TRUE(confirmAndWait(window, model, QStringLiteral("Odstranit")));
    ASSERT_EQ(model.error(), std::nullopt) << model.error()->toStdString();
    ASSERT_FALSE(fs::exists(editor));
    ASSERT_EQ(model.installed().size(), 1u);

    model.setSection(Section::orphans);
    auto* orphans = qobject_cast<OrphansView*>(pages.currentPage());
    ASSERT_NE(orphans, nullptr);
    ASSERT_EQ(model.orphans().size(), 1u);
    QTest::mouseClick(orphans->findChild<QCheckBox*>(QStringLiteral("all")), Qt::LeftButton);
    ASSERT_EQ(model.selectedOrphans().size(), 2u);
    QTest::mouseClick(orphans->findChild<PrimaryButton*>(QStringLiteral("remove")), Qt::LeftButton);
    ASSERT_TRUE(confirmAndWait(window, model, QStringLiteral("Odstranit")));
    ASSERT_EQ(model.error(), std::nullopt) << model.error()->toStdString();
    ASSERT_TRUE(model.orphans().empty());

    model.setSection(Section::history);
    auto* history = qobject_cast<HistoryView*>(pages.currentPage());
    ASSERT_NE(history, nullptr);
    for (const char* name : {"Písař.app", "org.zanikla.kreslic", "org.zanikla.kreslic.plist"}) {
        // The list follows the history's check on a worker thread: a row may come a moment after the report.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return clickRowButton(*history->list(), QString::fromUtf8(name), "restore"); }, 20000))
            << name;
        // The restore clears the last report as it begins: the wait below is for this one's.
        ASSERT_EQ(model.message(), std::nullopt) << name << ": the click began no restore";
        ASSERT_TRUE(QTest::qWaitFor([&] { return (model.message() || model.error()) && !model.busy(); }, 20000));
        ASSERT_EQ(model.message(), QStringLiteral("Obnoveno.")) << name << ": " << model.error()->toStdString();
    }
    ASSERT_TRUE(fs::exists(editor + "/Contents/Info.plist"));

    model.setSection(Section::apps);
    apps = qobject_cast<AppsView*>(pages.currentPage());
    ASSERT_NE(apps, nullptr);
    EXPECT_TRUE(test::texts(*apps->appList()).contains(QStringLiteral("Písař"))) << "the restored application is listed";
    model.setSection(Section::orphans);
    orphans = qobject_cast<OrphansView*>(pages.currentPage());
    ASSERT_NE(orphans, nullptr);
    auto* leftovers = orphans->findChild<RowListView*>(QStringLiteral("orphans"));
    ASSERT_NE(leftovers, nullptr);
    EXPECT_EQ(leftovers->model()->rowCount(), 3) << "the restored leftovers are listed: their group and its two files";

    // The window's operations end before the model goes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.busy(); }, 10000));
}

TEST(SafetyWalkThrough, ALaunchStoppedByAnUnreadableNeverDeleteListLeavesNoHistoryLoading) {
    auto fixture = std::make_shared<Fixture>();
    test::TestFacilities doubles;
    Model model(fixture, doubles.facilities());
    fs::create_directories(model.dataDir());
    std::ofstream(model.dataDir() + "/exclusions.json") << "[\"~/Documents\"";  // cut off
    MainWindow window(model);
    ASSERT_TRUE(test::showLaunched(window));
    ASSERT_TRUE(model.error().has_value());
    EXPECT_TRUE(model.error()->startsWith(QStringLiteral("Start: "))) << model.error()->toStdString();

    SidebarRow* history = window.content().sidebar().row(Section::history);
    ASSERT_NE(history, nullptr);
    QTest::mouseClick(history, Qt::LeftButton, {}, history->rect().center());
    auto* page = qobject_cast<HistoryView*>(window.content().pageHost().currentPage());
    ASSERT_NE(page, nullptr);
    // Whatever a check queued on the way has run.
    QTest::qWait(0);
    QApplication::processEvents();
    EXPECT_FALSE(page->loadingTextShown()) << "nothing is being read";
    EXPECT_FALSE(page->emptyTextShown()) << "the journal was never read: nothing says it is empty";
    QStringList shown;
    for (const QLabel* label : page->findChildren<QLabel*>())
        if (label->isVisible()) shown << label->text();
    EXPECT_TRUE(shown.contains(*model.error())) << "the launch's error stays on the page: " << shown.join(" | ").toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("Načítám historii…")));
}

} // namespace
} // namespace velmora
