// The whole window by keyboard alone, in the sandbox's home: the sidebar's
// arrows open the duplicates page, Tab and Space choose the folders and
// search, the arrows and Space tick two copies in the painted list, Shift+Tab
// goes back to "Do koše…", and the plan dialog is confirmed with Tab and
// Space. The two copies are in the sandbox's Trash, the third is untouched;
// the emptied list leaves the keys on no control that would drop a folder.
// And a walk round every page a user reaches first, by Tab alone: each stop
// is in view and shows that it holds the keys, and Enter presses the button
// that holds them. And the pages that build their content anew or disable
// the pressed control keep the keys on the page: a login item switched, the
// leftovers removed, a duplicate search started with Enter.
#include "Controls/RowList.h"
#include "Model/Model.h"
#include "Shell/ContentView.h"
#include "Shell/MainWindow.h"
#include "Shell/PageHost.h"
#include "Shell/Sidebar.h"
#include "Theme/DarkLook.h"
#include "VelmoraMain/Doubles/FocusCheck.h"
#include "VelmoraMain/Doubles/PlantedApps.h"
#include "VelmoraMain/Doubles/PlayedLaunchctl.h"
#include "VelmoraMain/Doubles/TestFacilities.h"
#include "VelmoraMain/Doubles/WindowScan.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// The key goes where the window sends it: the focus widget, else the window itself.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) focus = QApplication::activeWindow();
    ASSERT_NE(focus, nullptr) << "a window takes the keys";
    QTest::keyClick(focus, key, modifiers);
}

// Presses Tab (or Shift+Tab) until the focus is on `target`, at most 40 times.
bool tabTo(const std::function<bool(QWidget*)>& target, bool back = false) {
    for (int step = 0; step < 40; ++step) {
        if (QApplication::focusWidget() && target(QApplication::focusWidget())) return true;
        press(back ? Qt::Key_Backtab : Qt::Key_Tab);
    }
    return QApplication::focusWidget() && target(QApplication::focusWidget());
}

std::function<bool(QWidget*)> named(const char* name) {
    return [name](QWidget* widget) { return widget->objectName() == QLatin1String(name); };
}

TEST(KeyboardWalkThrough, DuplicatesFoundTickedAndTrashedWithKeysAlone) {
    auto fixture = std::make_shared<Fixture>();
    const std::string content(1'200'000, 'k');
    const std::string kept = fixture->write("Downloads/Older/plan.pdf", content);
    const std::string second = fixture->write("Downloads/Newer/plan.pdf", content);
    const std::string third = fixture->write("Downloads/Newer/plan copy.pdf", content);
    fs::last_write_time(kept, fs::last_write_time(kept) - std::chrono::hours(48));

    test::TestFacilities doubles;
    doubles.folderPicker->answer = {fixture->path("Downloads/Older"), fixture->path("Downloads/Newer")};
    Model model(fixture, doubles.facilities());
    MainWindow window(model);
    ASSERT_TRUE(test::showLaunched(window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != nullptr; }));

    for (int step = 0; step < 15 && model.section() != Section::duplicates; ++step) press(Qt::Key_Down);
    ASSERT_EQ(model.section(), Section::duplicates) << "the sidebar's arrows reach the page";

    ASSERT_TRUE(tabTo(named("chooseFolders")));
    press(Qt::Key_Space);
    ASSERT_EQ(model.dupFolders().size(), 2u);
    ASSERT_TRUE(tabTo(named("search")));
    press(Qt::Key_Space);
    // The arrows passed "Aplikace" on the way, which reads the applications; nothing is ticked while that runs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.dupBusy() && !model.busy(); }, 20000));
    ASSERT_TRUE(model.duplicates());
    ASSERT_EQ(model.duplicates()->groups.size(), 1u);
    QApplication::processEvents();  // the new rows are shown by the event loop

    ASSERT_TRUE(tabTo(named("groups"))) << "Tab passes the folder chips and lands in the list";
    auto* list = qobject_cast<RowListView*>(QApplication::focusWidget());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->currentIndex().row(), 1) << "the first copy, not the group's header";
    press(Qt::Key_Down);
    press(Qt::Key_Space);
    press(Qt::Key_Down);
    press(Qt::Key_Space);
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    press(Qt::Key_Space);
    EXPECT_EQ(model.dupSelected(), (Model::Paths{second, third})) << "the last unticked copy cannot be ticked";

    ASSERT_TRUE(tabTo(named("trash"), true)) << "Shift+Tab goes back over the chips to the toolbar";
    EXPECT_EQ(model.dupFolders().size(), 2u) << "passing the chips removed no folder";
    press(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.confirmPlan(); }, 20000))
        << model.error().value_or(QString()).toStdString();
    QMessageBox* dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        dialog = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        return dialog != nullptr && dialog->isVisible();
    }));
    // The dialog takes the keys once the window system has made it active.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->isAncestorOf(QApplication::focusWidget()); }));
    ASSERT_TRUE(tabTo([](QWidget* widget) {
        auto* button = qobject_cast<QAbstractButton*>(widget);
        return button && button->text() == QStringLiteral("Odstranit");
    }));
    press(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.message() && model.message()->startsWith("Hotovo"); }, 20000))
        << model.error().value_or(QString()).toStdString();

    EXPECT_TRUE(fs::exists(kept));
    EXPECT_FALSE(fs::exists(second));
    EXPECT_FALSE(fs::exists(third));
    int trashed = 0;
    for (const auto& entry : fs::directory_iterator(fixture->trash())) trashed += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(trashed, 2);

    // The report is empty and "Do koše…" has nothing to do: wherever the keys
    // went by themselves, the next Space must not drop a folder and its report.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !model.busy() && model.duplicates() && model.duplicates()->groups.empty(); }));
    QApplication::processEvents();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }))
        << "the window system gives the window back its keys once the dialog has gone";
    EXPECT_EQ(test::describe(QApplication::focusWidget()).find("removeFolder"), std::string::npos)
        << "the keys rest on " << test::describe(QApplication::focusWidget());
    press(Qt::Key_Space);
    EXPECT_EQ(model.dupFolders().size(), 2u) << "Space kept the folders";
    EXPECT_TRUE(model.duplicates()) << "and the report";
}

// Tab from the sidebar once round the window back to it, checking every stop
// on the way; answers the stops' names, in order.
std::vector<std::string> walkRound(Sidebar& sidebar) {
    std::vector<std::string> stops;
    QWidget* last = &sidebar;
    for (int step = 0; step < 60; ++step) {
        press(Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        if (focus == &sidebar) return stops;
        stops.push_back(test::describe(focus));
        // The sidebar keeps its own look, which the walk does not check. A
        // painted list's Tab steps through its row's buttons; their marks
        // are the list's own, looked at when the list is reached.
        if (auto problem = test::focusProblem(focus, focus != last)) ADD_FAILURE() << *problem;
        last = focus;
    }
    ADD_FAILURE() << "Tab never came back to the sidebar";
    return stops;
}

bool reached(const std::vector<std::string>& stops, const std::string& name) {
    return std::ranges::any_of(stops, [&](const std::string& stop) { return stop.find(name) != std::string::npos; });
}

// Enter on the button holding the keys; when it does nothing, Space, so the walk goes on.
void enter(const std::function<bool()>& acted, const char* what) {
    press(Qt::Key_Return);
    if (QTest::qWaitFor(acted, 5000)) return;
    ADD_FAILURE() << "Enter did not press " << what;
    press(Qt::Key_Space);
}

// The window system gives the window back its keys once a dialog has gone.
void activateAgain(QWidget& window) {
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }));
}

void closeDialog(QWidget& window) {
    QWidget* dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        dialog = QApplication::activeModalWidget();
        return dialog != nullptr && dialog->isVisible() && dialog->isAncestorOf(QApplication::focusWidget());
    }));
    press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isVisible(); }));
    activateAgain(window);
}

void arrowTo(Model& model, Section section) {
    const auto& order = Sidebar::order();
    const auto at = [&](Section which) { return std::ranges::find(order, which) - order.begin(); };
    while (model.section().value_or(Section::smart) != section) {
        const auto before = model.section();
        press(at(section) < at(model.section().value_or(Section::smart)) ? Qt::Key_Up : Qt::Key_Down);
        ASSERT_NE(model.section(), before) << "the sidebar holds the keys";
    }
    QApplication::processEvents();
}

// Once the dialog that just opened holds the keys, Tab to its button `text` and press it.
void pressInDialog(const QString& text) {
    ASSERT_TRUE(QTest::qWaitFor([] {
        QWidget* dialog = QApplication::activeModalWidget();
        return dialog != nullptr && dialog->isVisible() && dialog->isAncestorOf(QApplication::focusWidget());
    }));
    ASSERT_TRUE(tabTo([&](QWidget* widget) {
        auto* button = qobject_cast<QAbstractButton*>(widget);
        return button && button->text() == text;
    }));
    press(Qt::Key_Space);
}

// Where the keys rest after a road: on a control of the page shown (named
// `expected`, when given), in view and marked, so the next Tab goes on from
// there rather than from the window's start, the sidebar.
void expectKeysKeptOn(MainWindow& window, const char* expected) {
    QWidget* page = window.content().pageHost().currentPage();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(focus && page->isAncestorOf(focus)) << "the keys rest on " << test::describe(focus);
    if (expected) {
        EXPECT_EQ(focus ? focus->objectName() : QString(), QLatin1String(expected));
    }
    if (auto problem = test::focusProblem(focus)) ADD_FAILURE() << *problem;
}

// Pages that build their content anew as the Model changes keep the keys on
// the page: a login item switched on with Enter, the leftovers ticked and
// removed, a duplicate search started with Enter. Each road by keys alone.
TEST(KeyboardWalkThrough, TheKeysStayOnThePageAfterASwitchARemovalAndASearch) {
    applyDarkLook(*qApp);  // the focus must show in the app's own look
    auto fixture = std::make_shared<Fixture>();
    fixture->write("Library/LaunchAgents/com.example.agent.plist",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Label</key>"
                   "<string>com.example.agent</string><key>Program</key><string>/bin/true</string></dict></plist>\n");
    test::plantApp(fixture->applications(), "Prohlížeč", "cz.pisar.viewer");
    const std::string leftover =
        test::plantFile(*fixture, "Library/Caches/org.zanikla.kreslic/k.bin", std::string(40000, 'k'));
    const std::string copy(1'200'000, 'k');
    fixture->write("Downloads/Older/plan.pdf", copy);
    fixture->write("Downloads/Newer/plan.pdf", copy);

    test::TestFacilities doubles;
    doubles.folderPicker->answer = {fixture->path("Downloads/Older"), fixture->path("Downloads/Newer")};
    auto launchctl = std::make_shared<test::PlayedLaunchctl>();
    launchctl->disabled.insert("com.example.agent");
    doubles.runner = [launchctl](const std::string& program, const std::vector<std::string>& arguments) {
        return (*launchctl)(program, arguments);
    };
    Model model(fixture, doubles.facilities());
    MainWindow window(model);
    ASSERT_TRUE(test::showLaunched(window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != nullptr; }));

    {
        SCOPED_TRACE("a login item switched on");
        arrowTo(model, Section::startup);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model.startup().empty(); }, 20000));
        QApplication::processEvents();
        ASSERT_TRUE(tabTo([](QWidget* widget) {
            auto* button = qobject_cast<QAbstractButton*>(widget);
            return button && button->objectName() == QLatin1String("switch") && button->text() == "Zapnout";
        }));
        // A quick switch may be over before the press returns.
        enter([&] { return !model.startupSwitching().empty() || model.message() == "Zapnuto: com.example.agent"; },
              "\"Zapnout\"");
        ASSERT_TRUE(QTest::qWaitFor([&] { return model.startupSwitching().empty(); }, 20000));
        ASSERT_FALSE(launchctl->disabled.contains("com.example.agent"));
        QApplication::processEvents();
        expectKeysKeptOn(window, "switch");

        // And off again through the dialog, which holds the keys while the row is built anew.
        enter([&] { return model.confirmDisable(); }, "\"Vypnout…\"");
        ASSERT_NO_FATAL_FAILURE(pressInDialog(QStringLiteral("Vypnout")));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return launchctl->disabled.contains("com.example.agent") && model.startupSwitching().empty(); },
            20000));
        activateAgain(window);
        QApplication::processEvents();
        expectKeysKeptOn(window, "switch");
        ASSERT_TRUE(tabTo([&](QWidget* widget) { return widget == &window.content().sidebar(); }));
    }

    {
        SCOPED_TRACE("the leftovers removed");
        arrowTo(model, Section::orphans);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model.busy() && !model.orphans().empty(); }, 20000));
        QApplication::processEvents();
        ASSERT_TRUE(tabTo(named("all")));
        press(Qt::Key_Space);
        ASSERT_FALSE(model.selectedOrphans().empty());
        ASSERT_TRUE(tabTo(named("remove")));
        enter([&] { return model.confirmPlan(); }, "\"Odstranit vybrané…\"");
        ASSERT_NO_FATAL_FAILURE(pressInDialog(QStringLiteral("Odstranit")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model.busy() && model.message() && model.message()->startsWith("Hotovo"); }, 20000))
            << model.error().value_or(QString()).toStdString();
        ASSERT_FALSE(fs::exists(leftover));
        activateAgain(window);
        QApplication::processEvents();
        expectKeysKeptOn(window, nullptr);
        ASSERT_TRUE(tabTo([&](QWidget* widget) { return widget == &window.content().sidebar(); }));
    }

    {
        SCOPED_TRACE("a duplicate search started with Enter");
        arrowTo(model, Section::duplicates);
        ASSERT_TRUE(tabTo(named("chooseFolders")));
        press(Qt::Key_Space);
        ASSERT_TRUE(tabTo(named("search")));
        enter([&] { return model.dupBusy() || model.duplicates(); }, "\"Hledat\"");
        ASSERT_TRUE(QTest::qWaitFor([&] { return model.duplicates() && !model.dupBusy(); }, 20000));
        QApplication::processEvents();
        expectKeysKeptOn(window, "search");
    }
}

// The applications page by keys alone: "Načíst znovu" keeps the keys while
// it is disabled for the load, so the next Space loads again rather than
// typing into "Hledat"; an application chosen in the list and uninstalled
// through the plan dialog takes its pane along, and the keys go back to the
// list, marked, to choose the next one.
TEST(KeyboardWalkThrough, TheAppsPageKeepsTheKeysOnReloadAndAfterAnUninstall) {
    applyDarkLook(*qApp);  // the focus must show in the app's own look
    auto fixture = std::make_shared<Fixture>();
    test::plantApp(fixture->applications(), "Písař", "cz.pisar.editor");
    test::plantApp(fixture->applications(), "Prohlížeč", "cz.pisar.viewer");
    test::TestFacilities doubles;
    Model model(fixture, doubles.facilities());
    MainWindow window(model);
    ASSERT_TRUE(test::showLaunched(window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != nullptr; }));

    arrowTo(model, Section::apps);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.busy() && model.installed().size() == 2; }, 20000));
    QApplication::processEvents();
    auto* search = window.findChild<QLineEdit*>(QStringLiteral("search"));
    ASSERT_NE(search, nullptr);
    {
        SCOPED_TRACE("\"Načíst znovu\"");
        ASSERT_TRUE(tabTo(named("reload")));
        for (int round = 0; round < 2; ++round) {
            press(Qt::Key_Space);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !model.busy(); }, 20000));
            QApplication::processEvents();
            EXPECT_TRUE(search->text().isEmpty()) << "the Space went into the search: " << search->text().toStdString();
            expectKeysKeptOn(window, "reload");
        }
    }
    {
        SCOPED_TRACE("an uninstall");
        ASSERT_TRUE(tabTo(named("apps")));
        press(Qt::Key_Space);
        ASSERT_TRUE(QTest::qWaitFor([&] { return model.pickedApp().has_value(); }, 20000))
            << "Space chooses the marked application";
        const std::string chosen = *model.pickedApp();
        ASSERT_TRUE(tabTo(named("uninstall")));
        enter([&] { return model.confirmPlan(); }, "\"Odinstalovat…\"");
        ASSERT_NO_FATAL_FAILURE(pressInDialog(QStringLiteral("Odstranit")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model.busy() && model.message(); }, 20000))
            << model.error().value_or(QString()).toStdString();
        ASSERT_FALSE(fs::exists(chosen));
        activateAgain(window);
        QApplication::processEvents();
        expectKeysKeptOn(window, "apps");
    }
}

// Every page a walk reaches first, by keys alone: the start page before and
// after its scan, the cleaning page with its Trash rows below the findings,
// the storage page before and after a scan and inside a folder, the login
// items and the duplicates; the start page's list of all findings too. Each Tab stop lies in view and shows the focus;
// Enter presses the round scan button, "Všechny nálezy", "Odstranit
// vybrané…", "Vyprázdnit…" and a folder row's open button.
TEST(KeyboardWalkThrough, EveryStopIsInViewAndShowsTheKeys) {
    applyDarkLook(*qApp);  // the focus must show in the app's own look
    auto fixture = std::make_shared<Fixture>();
    for (int i = 0; i < 30; ++i)
        fixture->write("Library/Caches/org.example.tool" + std::to_string(i) + "/cache.db",
                       std::string(1000 + 100 * i, 'c'));
    fixture->write(".Trash/old notes.txt", "old");
    fixture->write(".Trash/draft.txt", "draft");
    const std::string copy(1'200'000, 'k');
    fixture->write("Downloads/Older/plan.pdf", copy);
    fixture->write("Downloads/Newer/plan.pdf", copy);
    fixture->write("Library/LaunchAgents/com.example.agent.plist",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Label</key>"
                   "<string>com.example.agent</string><key>Program</key><string>/bin/true</string></dict></plist>\n");

    test::TestFacilities doubles;
    doubles.folderPicker->answer = {fixture->path("Downloads/Older"), fixture->path("Downloads/Newer")};
    auto launchctl = std::make_shared<test::PlayedLaunchctl>();
    doubles.runner = [launchctl](const std::string& program, const std::vector<std::string>& arguments) {
        return (*launchctl)(program, arguments);
    };
    Model model(fixture, doubles.facilities());
    MainWindow window(model);
    ASSERT_TRUE(test::showLaunched(window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != nullptr; }));
    Sidebar& sidebar = window.content().sidebar();
    ASSERT_EQ(QApplication::focusWidget(), &sidebar);

    std::vector<std::string> stops;
    {
        SCOPED_TRACE("Chytrý sken before the scan");
        stops = walkRound(sidebar);
        EXPECT_TRUE(reached(stops, "roundScan")) << "the round button takes the keys";
        ASSERT_TRUE(tabTo(named("roundScan")));
        enter([&] { return model.busy() || model.scanned(); }, "the round scan button");
        ASSERT_TRUE(QTest::qWaitFor([&] { return model.scanned() && !model.busy(); }, 20000));
        QApplication::processEvents();
        ASSERT_TRUE(tabTo([&](QWidget* widget) { return widget == &sidebar; }));
    }

    {
        SCOPED_TRACE("Chytrý sken after the scan");
        stops = walkRound(sidebar);
        EXPECT_TRUE(reached(stops, "tidy")) << "the round button takes the keys";
        ASSERT_TRUE(tabTo(named("allFindings")));
        enter([&] { return window.findChild<QWidget*>("back") != nullptr; }, "\"Všechny nálezy\"");
        QApplication::processEvents();
        ASSERT_TRUE(tabTo([&](QWidget* widget) { return widget == &sidebar; }));
    }

    {
        SCOPED_TRACE("Chytrý sken, all findings");
        stops = walkRound(sidebar);
        EXPECT_TRUE(reached(stops, "emptyTrash"));
    }

    {
        SCOPED_TRACE("Čištění");
        arrowTo(model, Section::clean);
        ASSERT_TRUE(model.trash() && model.trash()->items.size() == 2);
        stops = walkRound(sidebar);
        EXPECT_TRUE(reached(stops, "emptyTrash"));
        EXPECT_TRUE(reached(stops, "openTrash"));
        ASSERT_TRUE(tabTo(named("clean")));
        enter([&] { return model.confirmPlan(); }, "\"Odstranit vybrané…\"");
        closeDialog(window);
        ASSERT_TRUE(tabTo(named("emptyTrash")));
        if (auto problem = test::focusProblem(QApplication::focusWidget())) ADD_FAILURE() << *problem;
        enter([&] { return model.confirmTrash(); }, "\"Vyprázdnit…\"");
        closeDialog(window);
        EXPECT_EQ(model.trash()->items.size(), 2u) << "Escape kept the Trash";
        ASSERT_TRUE(tabTo([&](QWidget* widget) { return widget == &sidebar; }));
    }

    {
        SCOPED_TRACE("Úložiště");
        arrowTo(model, Section::storage);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model.busy(); }, 20000)) << "the applications passed on the way";
        ASSERT_TRUE(tabTo(named("scan")));
        press(Qt::Key_Space);
        ASSERT_TRUE(QTest::qWaitFor([&] { return model.storage() && !model.storageBusy(); }, 20000));
        QApplication::processEvents();
        ASSERT_TRUE(tabTo([&](QWidget* widget) { return widget == &sidebar; }));
        stops = walkRound(sidebar);
        EXPECT_TRUE(reached(stops, "QTabBar"));
        ASSERT_TRUE(tabTo(named("folders")));
        auto* folders = qobject_cast<RowListView*>(QApplication::focusWidget());
        ASSERT_NE(folders, nullptr);
        ASSERT_EQ(folders->currentIndex().row(), 0) << "the home folder";
        press(Qt::Key_Right);
        ASSERT_EQ(folders->focusedButton(), 0) << "its open button";
        enter([&] { return model.storagePath().has_value(); }, "a folder row's open button");
        ASSERT_EQ(model.storagePath(), fixture->home());
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), folders) << "the list keeps the keys inside the folder";
        if (auto problem = test::focusProblem(folders)) ADD_FAILURE() << "inside the folder: " << *problem;
        ASSERT_TRUE(tabTo([&](QWidget* widget) { return widget == &sidebar; }));
    }

    {
        SCOPED_TRACE("Spouštěné položky");
        arrowTo(model, Section::startup);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model.startup().empty(); }, 20000));
        QApplication::processEvents();
        stops = walkRound(sidebar);
        EXPECT_TRUE(reached(stops, "switch"));
    }

    {
        SCOPED_TRACE("Duplicity");
        arrowTo(model, Section::duplicates);
        ASSERT_TRUE(tabTo(named("chooseFolders")));
        press(Qt::Key_Space);
        ASSERT_TRUE(tabTo(named("search")));
        press(Qt::Key_Space);
        ASSERT_TRUE(QTest::qWaitFor([&] { return model.duplicates() && !model.dupBusy(); }, 20000));
        QApplication::processEvents();
        ASSERT_TRUE(tabTo([&](QWidget* widget) { return widget == &sidebar; }));
        stops = walkRound(sidebar);
        EXPECT_TRUE(reached(stops, "groups"));
        EXPECT_TRUE(reached(stops, "removeFolder"));
    }
}

// Chytrý sken builds its content anew on every change of the Model. The
// keys stay on the page's round button through it all: from "Skenovat" to
// "Uklidit" once the scan is done, through the plan dialog and back, and
// through any other change, rather than going wherever the Tab chain leads.
TEST(KeyboardWalkThrough, TheStartPagesRoundButtonKeepsTheKeysAsThePageIsRebuilt) {
    auto fixture = std::make_shared<Fixture>();
    for (int i = 0; i < 3; ++i)
        fixture->write("Library/Caches/org.example.tool" + std::to_string(i) + "/cache.db", std::string(5000, 'c'));
    test::TestFacilities doubles;
    Model model(fixture, doubles.facilities());
    MainWindow window(model);
    ASSERT_TRUE(test::showLaunched(window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != nullptr; }));
    const auto keysOn = [] { return test::describe(QApplication::focusWidget()); };

    ASSERT_TRUE(tabTo(named("roundScan")));
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.scanned() && !model.busy(); }, 20000));
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "tidy") << "the keys rest on " << keysOn();

    press(Qt::Key_Space);
    closeDialog(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.busy() && !model.confirmPlan(); }));
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "tidy") << "the keys rest on " << keysOn();
    EXPECT_TRUE(QApplication::focusWidget()->isEnabled());

    model.setHasFDA(!model.hasFDA());
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "tidy") << "the keys rest on " << keysOn();
}

} // namespace
} // namespace velmora
