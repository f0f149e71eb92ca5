// The uninstall road on the whole window: choose an application, see its
// related files, uninstall it through the plan dialog, and find it and its
// chosen files in the sandbox's Trash, its Dock tile gone and the journal
// telling the story.
#include "Apps/SystemDock.h"
#include "Controls/PrimaryButton.h"
#include "Model/Model.h"
#include "Model/WorkPool.h"
#include "Controls/RowList.h"
#include "Pages/Apps/AppsView.h"
#include "Shell/ContentView.h"
#include "Shell/MainWindow.h"
#include "Shell/PageHost.h"
#include "VelmoraMain/Doubles/PlantedApps.h"
#include "VelmoraMain/Doubles/TestFacilities.h"
#include "VelmoraMain/Doubles/WindowScan.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace velmora {
namespace {

// Drives one uninstall through the real window over a sandbox home and checks the result on disk.
// dockPlist supplies the Dock preferences with a tile for the application to be removed and one
// for the application that stays. The test plants files, opens the page, picks the application,
// confirms in the box that shownDialog finds, then compares the Trash, the Dock tiles and the
// journal. Loading, the related files and the plan finish through the event loop, so each stage
// waits for the model before the next click. Commands go to a recording runner, which lets the
// test see the Dock restart without running it.
std::string dockPlist(const std::string& gone, const std::string& kept) {
    const auto tile = [](const std::string& id, const std::string& path) {
        return "<dict><key>tile-data</key><dict><key>bundle-identifier</key><string>" + id +
               "</string><key>file-data</key><dict><key>_CFURLString</key><string>file://" + path +
               "/</string></dict></dict><key>tile-type</key><string>file-tile</string></dict>";
    };
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>tilesize</key><integer>48</integer><key>persistent-apps</key><array>" +
           tile("cz.pisar.editor", gone) + tile("cz.pisar.viewer", kept) + "</array></dict></plist>\n";
}

// Hidden boxes are among the top-level widgets too, so visibility is tested as well as type. Null
// means no box is open yet, which lets the function serve as a wait condition.
QMessageBox* shownDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) return box;
    return nullptr;
}

TEST(AppsWalkthrough, UninstallThroughThePlanDialog) {
    auto fixture = std::make_shared<Fixture>();
    const std::string editor = test::plantApp(fixture->applications(), "Písař", "cz.pisar.editor", "2.4");
    const std::string viewer = test::plantApp(fixture->applications(), "Prohlížeč", "cz.pisar.viewer");
    // The cache folder, the preferences file and the Application Support folder are the three
    // related entries expected below. The first two come ticked, while the folder with the user's
    // document does not.
    test::plantFile(*fixture, "Library/Caches/cz.pisar.editor/cache.db", std::string(4000, 'c'));
    const std::string prefs = test::plantFile(*fixture, "Library/Preferences/cz.pisar.editor.plist", "<plist/>");
    const std::string data =
        test::plantFile(*fixture, "Library/Application Support/cz.pisar.editor/dokument.txt", "moje");
    test::plantFile(*fixture, "Library/Preferences/com.apple.dock.plist", dockPlist(editor, viewer));

    test::TestFacilities doubles;
    std::vector<std::string> ran;
    // Records the executable with its first argument and reports 0 without running anything. The
    // vector is captured by reference, so it is declared before the model that calls the runner.
    doubles.runner = [&ran](const std::string& executable, const std::vector<std::string>& arguments) {
        ran.push_back(executable + (arguments.empty() ? "" : " " + arguments.front()));
        return RunResult{0, {}};
    };
    Model model(fixture, doubles.facilities());
    // The Dock reads the sandbox home and uses the model's own runner, so its restart command ends
    // up in the record above.
    model.setDock(std::make_shared<SystemDock>(fixture->home(), model.runner()));
    MainWindow window(model);
    ASSERT_TRUE(test::showLaunched(window));

    model.setSection(Section::apps);
    auto* page = qobject_cast<AppsView*>(window.content().pageHost().currentPage());
    ASSERT_NE(page, nullptr);
    // Both conditions are needed: before the load starts the model is not busy either, and an idle
    // check alone could pass with an empty catalog.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.busy() && model.installed().size() == 2; }, 20000))
        << "showing the page loads the catalog";
    QAbstractItemView* list = page->appList();
    ASSERT_EQ(list->model()->rowCount(), 2);
    // Item views take mouse input on their viewport, and visualRect gives viewport coordinates, so
    // the click goes there and not to the list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    EXPECT_EQ(model.pickedApp(), editor);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.related().size() == 3; }, 10000));
    auto* related = page->findChild<QAbstractItemView*>(QStringLiteral("related"));
    ASSERT_NE(related, nullptr);
    EXPECT_EQ(related->model()->rowCount(), 3) << "the related files are shown";
    EXPECT_EQ(model.selectedRelated().size(), 2u) << "the data folder is not chosen";

    QTest::mouseClick(page->findChild<PrimaryButton*>(QStringLiteral("uninstall")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownDialog() != nullptr; }, 10000)) << "the plan dialog opens";
    QMessageBox* dialog = shownDialog();
    QAbstractButton* remove = nullptr;
    // The button is found by its role, so the test does not depend on the wording of its label.
    for (QAbstractButton* button : dialog->buttons())
        if (dialog->buttonRole(button) == QMessageBox::DestructiveRole) remove = button;
    ASSERT_NE(remove, nullptr);
    remove->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.message() && !model.busy(); }, 20000))
        << model.error().value_or(QString()).toStdString();
    // The streamed text is evaluated only when the check fails, which is exactly when the error
    // holds a value to dereference.
    EXPECT_EQ(model.error(), std::nullopt) << model.error()->toStdString();

    const fs::path trash = fs::path(fixture->home()) / ".Trash";
    EXPECT_FALSE(fs::exists(editor));
    EXPECT_FALSE(fs::exists(prefs));
    EXPECT_TRUE(fs::exists(data)) << "the unchosen data folder stays";

    // A second Dock object shares only the home folder with the model's one, so the count comes
    // from what the uninstall left there and not from anything the model remembers.
    SystemDock dock(fixture->home(), [](const std::string&, const std::vector<std::string>&) { return RunResult{}; });
    const DockTiles tiles = dock.tiles("persistent-apps");
    EXPECT_EQ(tiles.size(), 1u) << "the uninstalled application's tile is gone, the other stays";
    EXPECT_NE(std::ranges::find(ran, std::string("/usr/bin/killall Dock")), ran.end()) << "the Dock was restarted";

    // The history shows the bundle and its two chosen files, each stored whole in the sandbox's Trash.
    std::set<std::string> stored;
    for (const LogRecord& record : model.history()) {
        // Records of other operations, other phases or without a stored path are skipped. Past
        // this line storedPath can be dereferenced.
        if (record.reason != "Odinstalace: Písař" || record.phase != Phase::done || !record.storedPath) continue;
        // The slash at the end of the prefix keeps a sibling such as ".Trash2" from passing for
        // the Trash.
        EXPECT_TRUE(record.storedPath->starts_with(trash.string() + "/")) << *record.storedPath;
        stored.insert(fs::path(record.originalPath).filename().string());
        if (record.originalPath == editor) {
            EXPECT_TRUE(fs::exists(*record.storedPath + "/Contents/Info.plist"));
        }
        if (record.originalPath == prefs) {
            EXPECT_TRUE(fs::is_regular_file(*record.storedPath));
        }
    }
    // Also proves that the two conditional checks above ran, since their names must be in the set.
    // The cache folder and the data folder share the name "cz.pisar.editor", so it is the earlier
    // check of the data path that tells them apart.
    EXPECT_EQ(stored, (std::set<std::string>{"Písař.app", "cz.pisar.editor", "cz.pisar.editor.plist"}));
    EXPECT_EQ(model.pickedApp(), std::nullopt) << "the reload after the plan forgets the removed application";
    EXPECT_EQ(model.installed().size(), 1u);

    // The window's launch and the page's operations end before the model goes.
    workPool()->waitForDone();
    // Waiting for the pool runs no event loop, so results handed back to this thread can still be
    // queued. This wait and the last round of events let them arrive while the window and model
    // exist.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.busy(); }, 10000));
    QCoreApplication::processEvents();
}

} // namespace
} // namespace velmora
