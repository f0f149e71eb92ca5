// The whole window by keyboard alone, in the sandbox's home: the sidebar's
// arrows open the duplicates page, Tab and Space choose the folders and
// search, the arrows and Space tick two copies in the painted list, Shift+Tab
// goes back to "Do koše…", and the plan dialog is confirmed with Tab and
// Space. The two copies are in the sandbox's Trash, the third is untouched.
#include "Controls/RowList.h"
#include "Model/Model.h"
#include "Shell/ContentView.h"
#include "Shell/MainWindow.h"
#include "Shell/PageHost.h"
#include "VelmoraMain/Doubles/TestFacilities.h"
#include "VelmoraMain/Doubles/WindowScan.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace velmora {
namespace {

namespace fs = std::filesystem;

void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "something holds the keys";
    QTest::keyClick(focus, key, modifiers);
}

// Presses Tab (or Shift+Tab) until the focus is on `target`, at most 12 times.
bool tabTo(const std::function<bool(QWidget*)>& target, bool back = false) {
    for (int step = 0; step < 12; ++step) {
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
}

} // namespace
} // namespace velmora
