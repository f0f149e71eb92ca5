// The never-delete road on the whole window over a sandbox home: a scan, then
// "Nikdy nemazat" on a ticked finding of the cleaning page; the finding
// leaves the list and the selection, and the Trash still empties through
// "Vyprázdnit…" and "Smazat trvale".
#include "Controls/RoundButton.h"
#include "Model/Model.h"
#include "Pages/Cleaning/CleanView.h"
#include "Pages/Cleaning/SmartView.h"
#include "Shell/MainWindow.h"
#include "VelmoraMain/Doubles/DialogButtons.h"
#include "VelmoraMain/Doubles/TestFacilities.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace velmora {
namespace {

namespace fs = std::filesystem;

QCheckBox* tickOf(const CleanView& page, const std::string& path) {
    for (QCheckBox* tick : page.findChildren<QCheckBox*>("tick"))
        if (tick->property("path").toString().toStdString() == path) return tick;
    return nullptr;
}

// Opens the finding's context menu as a right click does and picks `action`.
// The page may rebuild its rows meanwhile, so row and menu are held weakly.
bool chooseFromContextMenu(QWidget* finding, const QString& action) {
    const QPointer<QWidget> row(finding);
    QContextMenuEvent click(QContextMenuEvent::Mouse, row->rect().center(), row->mapToGlobal(row->rect().center()));
    QApplication::sendEvent(row, &click);
    QPointer<QMenu> menu;
    if (!QTest::qWaitFor([&] { return row && (menu = row->findChild<QMenu*>()) && menu->isVisible(); })) return false;
    for (QAction* entry : menu->actions())
        if (entry->text() == action) {
            entry->trigger();
            if (menu) menu->close();
            return true;
        }
    return false;
}

TEST(NeverDeleteWalkThrough, ExcludeATickedFindingThenEmptyTheTrash) {
    auto fixture = std::make_shared<Fixture>();
    const std::string excluded = fs::path(fixture->write("Library/Caches/org.other.tool/cache.db", "cache"))
                                     .parent_path()
                                     .string();
    const std::string trashed = fixture->write(".Trash/stary.zip", "zip");
    test::TestFacilities doubles;
    Model model(fixture, doubles.facilities());
    MainWindow window(model);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.launchFinished(); }, 20000));

    auto* smart = window.findChild<SmartView*>();
    ASSERT_NE(smart, nullptr);
    auto* scan = smart->findChild<RoundButton*>("roundScan");
    ASSERT_NE(scan, nullptr);
    QTest::mouseClick(scan, Qt::LeftButton, {}, scan->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.scanned() && !model.busy(); }, 20000));
    ASSERT_TRUE(model.selected().contains(excluded)) << "the finding is ticked";

    model.setSection(Section::clean);
    QApplication::processEvents();
    auto* clean = window.findChild<CleanView*>();
    ASSERT_NE(clean, nullptr);
    QCheckBox* tick = tickOf(*clean, excluded);
    ASSERT_NE(tick, nullptr);
    ASSERT_TRUE(tick->isChecked());
    ASSERT_TRUE(chooseFromContextMenu(tick->parentWidget(), QStringLiteral("Nikdy nemazat")));

    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !model.busy() && model.exclusions() == std::vector<std::string>{excluded}; }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tickOf(*clean, excluded) == nullptr; }, 5000))
        << "the finding is gone from the list";
    EXPECT_FALSE(model.selected().contains(excluded)) << "and from the selection";
    EXPECT_FALSE(std::ranges::any_of(model.findings(), [&](const Finding& f) { return f.path == excluded; }));

    auto* empty = clean->findChild<QPushButton*>("emptyTrash");
    ASSERT_NE(empty, nullptr);
    ASSERT_TRUE(empty->isEnabled());
    QTest::mouseClick(empty, Qt::LeftButton);
    QAbstractButton* confirm = test::dialogButton(window, QStringLiteral("Smazat trvale"));
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.busy() && (model.message() || model.error()); }, 20000));
    EXPECT_EQ(model.error(), std::nullopt);
    EXPECT_EQ(model.message(), QStringLiteral("Hotovo: 1 položek."));
    EXPECT_FALSE(fs::exists(trashed));
    EXPECT_TRUE(fs::exists(excluded + "/cache.db")) << "the excluded folder is untouched";
}

} // namespace
} // namespace velmora
