// The never-delete road on the whole window over a sandbox home: a scan, then
// "Nikdy nemazat" on a ticked finding of the cleaning page; the finding
// leaves the list and the selection, and the Trash still empties through
// "Vyprázdnit…" and "Smazat trvale".
#include "Controls/RoundButton.h"
#include "Model/Model.h"
#include "Pages/Cleaning/CleanView.h"
#include "Controls/RowList.h"
#include "Pages/Cleaning/FindingRows.h"
#include "Pages/Cleaning/SmartView.h"
#include "Shell/MainWindow.h"
#include "VelmoraMain/Doubles/DialogButtons.h"
#include "VelmoraMain/Doubles/ListRows.h"
#include "VelmoraMain/Doubles/TestFacilities.h"
#include "VelmoraMain/Doubles/WindowScan.h"

#include <QAction>
#include <QApplication>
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

// The finding's row on the cleaning page's list, or -1 once it is gone.
int rowOf(const CleanView& page, const std::string& path) {
    return static_cast<int>(
        test::texts(*page.findingList(), FindingRows::pathRole).indexOf(QString::fromStdString(path)));
}

// Opens the context menu of the list's `row` as a right click does and picks
// `action`. The list may be laid out anew meanwhile, so the menu is held weakly.
bool chooseFromContextMenu(QAbstractItemView& list, int row, const QString& action) {
    const QPoint at = list.visualRect(list.model()->index(row, 0)).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, list.viewport()->mapToGlobal(at));
    QApplication::sendEvent(list.viewport(), &click);
    QPointer<QMenu> menu;
    if (!QTest::qWaitFor([&] { return (menu = list.findChild<QMenu*>()) && menu->isVisible(); })) return false;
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
    ASSERT_TRUE(test::scanFromStartPage(window, model));
    ASSERT_TRUE(model.selected().contains(excluded)) << "the finding is ticked";

    model.setSection(Section::clean);
    QApplication::processEvents();
    auto* clean = window.findChild<CleanView*>();
    ASSERT_NE(clean, nullptr);
    const int row = rowOf(*clean, excluded);
    ASSERT_GE(row, 0);
    ASSERT_EQ(test::values(*clean->findingList(), Qt::CheckStateRole)[static_cast<std::size_t>(row)].toInt(),
              Qt::Checked);
    ASSERT_TRUE(chooseFromContextMenu(*clean->findingList(), row, QStringLiteral("Nikdy nemazat")));

    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !model.busy() && model.exclusions() == std::vector<std::string>{excluded}; }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowOf(*clean, excluded) < 0; }, 5000))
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
