// The storage page over a hand-made map: the items it shows at each level,
// going up, and the ring chart's hover and taps moving through folders; the
// largest-files list; names and paths shown as they are; the page's layout
// before a scan; and a root the scan could not walk.
#include "Controls/ByteText.h"
#include "Controls/RowList.h"
#include "Model/Model.h"
#include "Pages/Disk/StorageRows.h"
#include "Pages/Disk/StorageView.h"
#include "Pages/Disk/Sunburst.h"
#include "Theme/Theme.h"
#include "VelmoraMain/Doubles/ListRows.h"
#include "VelmoraMain/Doubles/TestFacilities.h"
#include "VelmoraMain/Doubles/WaitFor.h"

#include <QApplication>
#include <QLabel>
#include <QTabBar>
#include <QTest>
#include <QTextDocumentFragment>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

namespace velmora {
namespace {

// The text a tooltip shows: Qt reads one that looks like markup as markup.
QString shownToolTip(const QString& tip) {
    // A plain tip comes back unchanged. One that looks like markup is parsed first, so a path with
    // `<b>` in it matches its original text only if the page escaped it before setting the tip.
    return Qt::mightBeRichText(tip) ? QTextDocumentFragment::fromHtml(tip).toPlainText() : tip;
}

// Null when the page has no list of that name, so the tests check the pointer before they read
// rows. The page is taken as const, yet the list comes back writable, since some tests click in
// it.
RowListView* folderList(const StorageView& page) { return page.findChild<RowListView*>(QStringLiteral("folders")); }
RowListView* largestList(const StorageView& page) { return page.findChild<RowListView*>(QStringLiteral("largest")); }

// Each test starts with a small map already in the model, then builds its own StorageView as a
// local. The page is therefore destroyed before the model it was built on. The tests steer through
// the model or through clicks and read the result back from the page's lists, its chart and the
// model's storagePath.
class StoragePage : public ::testing::Test {
protected:
    // The sizes add up on purpose: Projects 900 and notes.txt 100 make the home's 1000, so their
    // shares of the home's ring are 0.9 and 0.1. The applications root is listed second but is the
    // larger one, 3000 against 1000, which lets a test tell the roots' order from an order by
    // size.
    void SetUp() override {
        const std::string home = m_fixture->home();
        const std::string apps = m_fixture->applications();
        m_map.setTotal(home, 1000);
        m_map.setTotal(apps, 3000);
        m_map.setTotal(home + "/Projects", 900);
        m_map.setChildren(home, {{home + "/Projects", 900, true, {}}, {home + "/notes.txt", 100, false, {}}});
        // Projects holds one file of its full 900, which gives the chart of the home folder a
        // second level to draw.
        m_map.setChildren(home + "/Projects", {{home + "/Projects/a.bin", 900, false, {}}});
        m_map.setChildren(apps, {{apps + "/Big.app", 3000, false, {}}});
        // A test that changes m_map afterwards has to call setStorage again before it expects the
        // page to show the change.
        m_model.setStorage(m_map);
    }
    // The point at the middle of ring 0 at `turn` (0 at 12 o'clock, clockwise).
    static QPoint innerRing(const Sunburst& chart, double turn) {
        // The radius is a quarter of the chart's shorter side. In a 400 by 400 chart r is 100, so
        // a turn of 0.25 gives the point (300, 200), right of the centre.
        const double r = 0.5 * std::min(chart.width(), chart.height()) / 2;
        const double a = 2 * std::numbers::pi * turn;
        // Sine drives x and the negated cosine drives y, because widget coordinates grow
        // downwards: turn 0 lands straight above the centre and growing turns go clockwise.
        return QPoint(static_cast<int>(std::lround(chart.width() / 2.0 + r * std::sin(a))),
                      static_cast<int>(std::lround(chart.height() / 2.0 - r * std::cos(a))));
    }

    std::shared_ptr<Fixture> m_fixture = std::make_shared<Fixture>();
    test::TestFacilities m_doubles;
    // Built from m_fixture and m_doubles, so it must stay declared after both: members are
    // initialised in the order of declaration.
    Model m_model{m_fixture, m_doubles.facilities()};
    StorageMap m_map;
};

// Follows storagePath down and up again. An empty path means the top level, where the scan roots
// themselves are the items. The page is built once and must follow each change of the model at
// once, as no events are processed between a change and its check.
TEST_F(StoragePage, ShowsTheRootsAtTheTopAndGoesUpFolderByFolder) {
    StorageView page(m_model);
    const std::vector<StorageItem> top = page.currentItems();
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].path, m_fixture->home()) << "the roots keep their order, home first";
    EXPECT_EQ(top[0].bytes, 1000);
    EXPECT_EQ(top[1].bytes, 3000);
    EXPECT_FALSE(page.findChild<QAbstractButton*>(QStringLiteral("back"))->isEnabled());
    // Called directly because the disabled back button would take no click; goUp itself has to
    // leave the path empty at the top.
    page.goUp();
    EXPECT_EQ(m_model.storagePath(), std::nullopt) << "nothing above the top";
    // The same two roots come in another order here: the applications folder with 3000 precedes
    // the home with 1000, while currentItems keeps the home first.
    EXPECT_EQ(page.chart().arcs().front().item.path, m_fixture->applications()) << "the chart orders by size";

    m_model.setStoragePath(m_fixture->path("Projects"));
    ASSERT_EQ(page.currentItems().size(), 1u);
    EXPECT_EQ(page.chart().labelName(), QStringLiteral("Projects"));
    // Two steps lead from Projects to the top: the parent folder first, then from the home, which
    // is a scan root, to the empty path and not to the directory above it on disk.
    page.goUp();
    EXPECT_EQ(m_model.storagePath(), m_fixture->home());
    EXPECT_EQ(page.currentItems().size(), 2u);
    QTest::mouseClick(page.findChild<QAbstractButton*>(QStringLiteral("back")), Qt::LeftButton);
    EXPECT_EQ(m_model.storagePath(), std::nullopt) << "from a scan root back to the top";

    // The map has no entry for this folder at all, so this also covers a path the map does not
    // know. The label still takes its name from the path.
    m_model.setStoragePath(m_fixture->path("Empty"));
    EXPECT_TRUE(page.currentItems().empty()) << "a folder without children shows nothing";
    EXPECT_TRUE(page.chart().arcs().empty());
    EXPECT_EQ(page.chart().labelName(), QStringLiteral("Empty"));
}

TEST_F(StoragePage, HoverNamesAnArcAndTapsMoveThroughFolders) {
    m_model.setStoragePath(m_fixture->home());
    StorageView page(m_model);
    // innerRing works from the chart's real width and height, so the page needs a size and must be
    // on screen before any point is computed.
    page.resize(1000, 640);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    Sunburst& chart = page.chart();
    // Stops the test early if the layout left the chart too small for the points below to fall on
    // separate arcs.
    ASSERT_GT(chart.width(), 100);
    ASSERT_EQ(chart.arcs().size(), 3u);  // Projects, its file, notes.txt
    EXPECT_EQ(chart.labelName(), QStringLiteral("home"));

    // With the larger item first, Projects spans the turns 0 to 0.9 and notes.txt 0.9 to 1, so
    // 0.95 is the middle of the file's arc.
    QTest::mouseMove(&chart, innerRing(chart, 0.95));
    ASSERT_TRUE(chart.hover());
    EXPECT_EQ(chart.hover()->name(), "notes.txt");
    EXPECT_EQ(chart.labelName(), QStringLiteral("notes.txt"));
    QTest::mouseClick(&chart, Qt::LeftButton, {}, innerRing(chart, 0.95));
    EXPECT_EQ(m_model.storagePath(), m_fixture->home()) << "a file's arc opens nothing";

    // Turn 0.3 is well inside Projects' share. Its file a.bin covers the same turns one ring
    // further out, so the radius decides which of the two is hit.
    QTest::mouseMove(&chart, innerRing(chart, 0.3));
    ASSERT_TRUE(chart.hover());
    EXPECT_EQ(chart.hover()->name(), "Projects");
    QTest::mouseClick(&chart, Qt::LeftButton, {}, innerRing(chart, 0.3));
    EXPECT_EQ(m_model.storagePath(), m_fixture->path("Projects"));
    // The pointer has not moved since the click, but the arc it was on belonged to the folder just
    // left, so a kept hover would name an item of the old view.
    EXPECT_FALSE(chart.hover()) << "cleared before navigating";

    const QPoint centre(chart.width() / 2, chart.height() / 2);
    // Three clicks on one point: from Projects to the home, from the home to the top, and a last
    // one that has nowhere to go.
    QTest::mouseClick(&chart, Qt::LeftButton, {}, centre);
    EXPECT_EQ(m_model.storagePath(), m_fixture->home()) << "the centre goes up";
    QTest::mouseClick(&chart, Qt::LeftButton, {}, centre);
    EXPECT_EQ(m_model.storagePath(), std::nullopt);
    QTest::mouseClick(&chart, Qt::LeftButton, {}, centre);
    EXPECT_EQ(m_model.storagePath(), std::nullopt) << "at the top the centre does nothing";
}

TEST_F(StoragePage, RefusedItemsShowALockAndBusyDisablesTrashing) {
    StorageView page(m_model);
    const RowListView* folders = folderList(page);
    ASSERT_TRUE(folders);
    const RowListView& list = *folders;
    // A valid value under lockedRole is the text of the lock, and an invalid one means that the
    // row offers the Trash.
    const std::vector<QVariant> locks = test::values(list, StorageRows::lockedRole);
    // Without this count the loop below would pass on an empty list.
    ASSERT_EQ(locks.size(), 2u);
    for (const QVariant& lock : locks)
        EXPECT_TRUE(shownToolTip(lock.toString()).startsWith(QStringLiteral("Jen přehled. ")))
            << "the roots themselves are never removable";
    m_model.setStoragePath(m_fixture->applications());
    ASSERT_EQ(list.model()->rowCount(), 1) << "the bundle in the folder list (it is no large item)";
    EXPECT_FALSE(test::values(list, StorageRows::lockedRole)[0].isValid()) << "it offers the Trash";
    EXPECT_TRUE(test::values(list, StorageRows::enabledRole)[0].toBool());
    // Being busy is reported through enabledRole, apart from the lock, and the page that is
    // already open has to pick it up without being rebuilt.
    m_model.setBusy(true);
    EXPECT_FALSE(test::values(list, StorageRows::enabledRole)[0].toBool());
}


TEST_F(StoragePage, ARootTheScanCouldNotWalkIsNotListed) {
    // The root is removed before the scan, so the scan meets a path that does not exist. The file
    // in Documents gives the home something to count.
    std::filesystem::remove_all(m_fixture->applications());
    m_fixture->write("Documents/report.txt", std::string(5000, 'r'));
    // A real scan of the sandbox takes the place of the hand-made map from SetUp; the page is
    // built only after it has finished.
    test::waitFor(m_model.scanStorage());
    ASSERT_TRUE(m_model.storage());
    StorageView page(m_model);
    const std::vector<StorageItem> top = page.currentItems();
    ASSERT_EQ(top.size(), 1u) << "only the home folder was walked";
    EXPECT_EQ(top[0].path, m_fixture->home());
    // Compared with the scan's own total and not with a fixed number, because the test does not
    // set the size of the whole home by hand.
    EXPECT_EQ(top[0].bytes, m_model.storage()->total(m_fixture->home()));
    ASSERT_TRUE(folderList(page));
    EXPECT_EQ(std::ranges::count_if(test::values(*folderList(page), StorageRows::folderRole),
                                    [](const QVariant& open) { return open.toBool(); }),
              1)
        << "nothing to open for the missing root";
    // An empty chart would make the loop below pass without checking a single arc.
    ASSERT_FALSE(page.chart().arcs().empty());
    for (const auto& arc : page.chart().arcs()) EXPECT_NE(arc.item.path, m_fixture->applications());
}

// A folder of thousands of entries is one list view whatever its length:
// each row as the widget rows showed it, and the icons of a row far down
// the list act on that row's item.
TEST_F(StoragePage, FolderWithManyChildrenShowsEveryRowAndItsIcons) {
    const std::string big = m_fixture->path("Downloads/Big");
    std::vector<StorageItem> items;
    // Sizes fall by 997 per item and stay positive: the last, i = 2999, has 3,000,000 - 2,990,003
    // = 9,997 bytes. As the sizes strictly decrease, ordering by size leaves the items where they
    // are and row i can be compared with items[i]. Every third item is a folder, so 2100 is one
    // and 2101 is a file.
    for (int i = 0; i < 3000; ++i)
        items.push_back({big + "/" + (i % 3 == 0 ? "složka " : "soubor ") + std::to_string(i), 3'000'000 - i * 997,
                         i % 3 == 0, {}});
    m_map.setChildren(big, items);
    // Item 2100 is opened at the end of the test, and its empty list of children makes the view
    // empty then.
    m_map.setChildren(big + "/složka 2100", {});
    m_model.setStorage(m_map);
    m_model.setStoragePath(big);
    StorageView page(m_model);
    page.resize(1000, 640);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    RowListView* view = folderList(page);
    ASSERT_TRUE(view);
    RowListView& list = *view;
    // Far below the 3000 rows, so even one widget for each row would break the limit.
    EXPECT_LT(page.findChildren<QWidget*>().size(), 300) << "no widget per row";

    ASSERT_EQ(list.model()->rowCount(), 3000);
    const QStringList names = test::texts(list);
    const QStringList sizes = test::texts(list, StorageRows::bytesRole);
    const std::vector<QVariant> colours = test::values(list, StorageRows::colorRole);
    const std::vector<QVariant> opens = test::values(list, StorageRows::folderRole);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const int row = static_cast<int>(i);
        ASSERT_EQ(names[row], QString::fromStdString(items[i].name())) << i;
        ASSERT_EQ(sizes[row], byteText(items[i].bytes)) << i;
        // The colours repeat after eight rows: row 8 has the colour of row 0 again.
        ASSERT_EQ(colours[i].value<QColor>(), storagePalette()[i % 8]) << i;
        ASSERT_EQ(opens[i].toBool(), items[i].isFolder) << i;
        ASSERT_FALSE(list.model()->index(row, 0).data(StorageRows::lockedRole).isValid()) << i;
    }

    // The painter's own function turns the row's rectangle into the icon's, so the click follows
    // the painted layout and holds no pixel numbers here.
    test::clickRow(list, 2101, StorageRowPainter::revealRect);
    // The whole list of calls is compared, so a second call or one for a neighbouring row fails
    // too.
    EXPECT_EQ(m_doubles.workspace->calls, std::vector<std::string>{"reveal " + items[2101].path});
    test::clickRow(list, 2101, StorageRowPainter::openRect);
    EXPECT_EQ(m_model.storagePath(), big) << "a file's row has nothing to open";
    m_model.setBusy(true);
    test::clickRow(list, 2101, StorageRowPainter::trashRect);
    EXPECT_FALSE(m_model.confirmPlan()) << "while the app is busy the Trash takes no click";
    EXPECT_EQ(m_model.error(), std::nullopt);
    // The model is still busy here: that blocks the Trash but not opening a folder.
    test::clickRow(list, 2100, StorageRowPainter::openRect);
    EXPECT_EQ(m_model.storagePath(), items[2100].path);
    EXPECT_EQ(list.model()->rowCount(), 0) << "the folder opened is empty";
    EXPECT_EQ(page.chart().labelName(), QStringLiteral("složka 2100"));
}

// Covers the columns of the second tab: name, parent folder, size, bar and symbol. The rows are
// expected in the order of m_map.largest.
TEST_F(StoragePage, LargestFilesListInTheMapsOrderWithSizesPlacesAndActions) {
    const std::string home = m_fixture->home();
    m_map.largest = {{home + "/Movies/film.mov", 2'200'000'000, false, {}},
                     {m_fixture->applications() + "/Big.app", 1'100'000'000, false, {}},
                     {home + "/Downloads/disk.iso", 55'000'000, false, {}},
                     {home + "/Downloads/Old", 4'000'000, true, {}}};
    m_model.setStorage(m_map);
    StorageView page(m_model);
    page.resize(1000, 640);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    auto* tabs = page.findChild<QTabBar*>();
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Největší soubory"));
    RowListView* view = largestList(page);
    ASSERT_TRUE(view);
    RowListView& list = *view;
    EXPECT_FALSE(list.isVisibleTo(&page)) << "the folders tab comes first";
    tabs->setCurrentIndex(1);
    EXPECT_TRUE(list.isVisibleTo(&page)) << "the tab shows the largest files";

    struct Shown {
        QString name, place, size;
        int bar;
        bool folder;
    };
    // The applications folder is expected with its full path, while places under the home are
    // shortened to start with ~.
    const QString apps = QString::fromStdString(m_fixture->applications());
    // The bar is in thousandths of the first item: 1.1 of 2.2 GB gives 500 and 55 MB gives 25. For
    // 4 MB the share is about 1.8 thousandths and the bar is 1, so the fraction is dropped.
    const std::vector<Shown> expected{{"film.mov", "~/Movies", "2,2 GB", 1000, false},
                                      {"Big.app", apps, "1,1 GB", 500, false},
                                      {"disk.iso", "~/Downloads", "55 MB", 25, false},
                                      {"Old", "~/Downloads", "4 MB", 1, true}};
    ASSERT_EQ(list.model()->rowCount(), 4);
    for (int i = 0; i < list.model()->rowCount(); ++i) {
        const QModelIndex row = list.model()->index(i, 0);
        const auto at = static_cast<std::size_t>(i);
        EXPECT_EQ(row.data().toString(), expected[at].name) << i;
        EXPECT_EQ(row.data(StorageRows::placeRole).toString(), expected[at].place) << i;
        EXPECT_EQ(row.data(StorageRows::bytesRole).toString(), expected[at].size) << i;
        EXPECT_EQ(row.data(StorageRows::barRole).toInt(), expected[at].bar) << i << ": the first item is the scale";
        EXPECT_EQ(row.data(StorageRows::folderRole).toBool(), expected[at].folder) << i << ": the symbol";
        EXPECT_EQ(shownToolTip(row.data(Qt::ToolTipRole).toString()), QString::fromStdString(m_map.largest[at].path))
            << i;
    }

    test::clickRow(list, 1, [&](const QRect& row) { return LargestRowPainter::revealRect(row, false, &list); });
    EXPECT_EQ(m_doubles.workspace->calls, std::vector<std::string>{"reveal " + m_map.largest[1].path});
    // The home has only two children, so a list that followed the open folder would no longer have
    // four rows.
    m_model.setStoragePath(home);
    EXPECT_EQ(list.model()->rowCount(), 4) << "opening a folder leaves the largest files as they are";
}

// The list of the largest files (up to 300) is one list view: each row as
// the widget rows showed it, the guard's lock following the never-delete
// list, and the buttons of a row far down acting on that row's file.
TEST_F(StoragePage, LargestFilesArePaintedRowsWhoseButtonsActOnTheirOwnFile) {
    const std::string folder = m_fixture->path("Downloads/velké");
    // Sizes go down by 1,000,000 from 900,000,000 to 601,000,000. Every seventh item is a folder
    // without an extension; 250 and 260 are not multiples of 7, so both rows used below are files.
    for (int i = 0; i < 300; ++i)
        m_map.largest.push_back({folder + "/soubor " + std::to_string(i) + (i % 7 == 0 ? "" : ".bin"),
                                 900'000'000 - i * 1'000'000, i % 7 == 0, {}});
    // Both are references into m_map.largest, taken once it is filled. Adding items after this
    // point could move the vector's storage and leave them dangling.
    const std::string& chosen = m_map.largest[250].path;
    const std::string& excluded = m_map.largest[260].path;
    // Of the 300 items only this one is written to the sandbox by the test, as it is the one that
    // goes on to a plan.
    m_fixture->write("Downloads/velké/soubor 250.bin", "obsah");
    m_model.setStorage(m_map);
    StorageView page(m_model);
    page.resize(1000, 640);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    page.findChild<QTabBar*>()->setCurrentIndex(1);
    RowListView* view = largestList(page);
    ASSERT_TRUE(view);
    RowListView& list = *view;
    EXPECT_LT(page.findChildren<QWidget*>().size(), 300) << "no widget per row";

    ASSERT_EQ(list.model()->rowCount(), 300);
    for (int i = 0; i < 300; ++i) {
        const QModelIndex row = list.model()->index(i, 0);
        const StorageItem& item = m_map.largest[static_cast<std::size_t>(i)];
        ASSERT_EQ(row.data().toString(), QString::fromStdString(item.name())) << i;
        ASSERT_EQ(row.data(StorageRows::placeRole).toString(), QStringLiteral("~/Downloads/velké")) << i;
        ASSERT_EQ(row.data(StorageRows::bytesRole).toString(), byteText(item.bytes)) << i;
        // The tolerance of 1 leaves rounding open: row 1 is 899 of 900 million, about 998.9
        // thousandths, and either 998 or 999 passes.
        ASSERT_NEAR(row.data(StorageRows::barRole).toInt(), static_cast<double>(item.bytes) / 900'000'000 * 1000, 1)
            << i << ": thousandths of the first item";
        ASSERT_EQ(row.data(StorageRows::folderRole).toBool(), item.isFolder) << i;
        ASSERT_FALSE(row.data(StorageRows::lockedRole).isValid()) << i;
        ASSERT_TRUE(row.data(StorageRows::enabledRole).toBool()) << i;
    }
    list.scrollToBottom();
    QApplication::processEvents();
    // QRect::bottom() is the last pixel inside the row, hence the extra 1: with a viewport 500
    // high and a bottom of 495, the gap is 500 - 495 - 1 = 4.
    EXPECT_EQ(list.viewport()->height() - list.visualRect(list.model()->index(299, 0)).bottom() - 1, 4)
        << "4 pixels below the last row, as above each row";

    const auto reveal = [&](const QRect& row) { return LargestRowPainter::revealRect(row, false, &list); };
    // Gives a function for clickRow that has the row's lock state bound in. The flag is captured
    // by value because the returned function outlives this call's parameter.
    const auto trash = [&](bool locked) {
        return [&list, locked](const QRect& row) { return LargestRowPainter::trashRect(row, locked, &list); };
    };

    test::clickRow(list, 250, reveal);
    EXPECT_EQ(m_doubles.workspace->calls, std::vector<std::string>{"reveal " + chosen});

    // Set while the page is open: exactly row 260 has to gain a lock, and the other 299 rows must
    // stay free.
    m_model.setExclusions({excluded});
    const std::vector<QVariant> locks = test::values(list, StorageRows::lockedRole);
    EXPECT_EQ(std::ranges::count_if(locks, [](const QVariant& lock) { return lock.isValid(); }), 1);
    EXPECT_TRUE(shownToolTip(locks[260].toString()).startsWith(QStringLiteral("Jen přehled. ")))
        << shownToolTip(locks[260].toString()).toStdString();
    // Asking for the Trash clears the banners first: a click that starts
    // nothing leaves this one.
    const QString banner = QStringLiteral("Předchozí zpráva");
    // Works as a probe: if either of the next two clicks started a request for the Trash, this
    // text would be gone.
    m_model.setMessage(banner);
    test::clickRow(list, 260, trash(true));
    m_model.setBusy(true);
    EXPECT_FALSE(test::values(list, StorageRows::enabledRole)[250].toBool());
    test::clickRow(list, 250, trash(false));
    EXPECT_EQ(m_model.message(), banner) << "neither the lock nor a busy app's Trash takes a click";
    EXPECT_FALSE(m_model.confirmPlan());

    m_model.setBusy(false);
    // The same click that was ignored a moment ago now has to start a plan, which shows that the
    // busy state alone was holding it back.
    test::clickRow(list, 250, trash(false));
    // Waits for an error as well as for the dialog, so a refused plan ends the wait early and its
    // reason is printed by the next check.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_model.confirmPlan() || m_model.error(); }));
    ASSERT_TRUE(m_model.plan()) << (m_model.error() ? m_model.error()->toStdString() : std::string());
    // One item with the path of row 250 proves that the click acted on its own row and took
    // nothing else along.
    ASSERT_EQ(m_model.plan()->items.size(), 1u);
    EXPECT_EQ(m_model.plan()->items[0].approved.path, chosen);
}

TEST_F(StoragePage, NamesAndPathsAreShownAsTheyAre) {
    const std::string home = m_fixture->home();
    // One name joins three traps: a tag and an entity that rich text would interpret, and a %1
    // that QString::arg would replace if the name became part of a format string.
    const std::string odd = home + "/<b>tučně &amp; %1 x.log";
    // setChildren is given the whole list for a folder, so the two items from SetUp are read back
    // and the odd one is added to them.
    std::vector<StorageItem> homeItems = m_map.children(home);
    homeItems.push_back({odd, 60'000'000, false, {}});
    m_map.setChildren(home, homeItems);
    m_map.largest = {{odd, 60'000'000, false, {}}};
    m_model.setStorage(m_map);
    m_model.setStoragePath(home);
    StorageView page(m_model);

    const RowListView* folders = folderList(page);
    ASSERT_TRUE(folders);
    const RowListView& list = *folders;
    // The row is looked up by path, so the test does not depend on where the list puts the item;
    // indexOf gives -1 when it is missing, which the next line catches.
    const int row = static_cast<int>(test::texts(list, StorageRows::pathRole).indexOf(QString::fromStdString(odd)));
    ASSERT_GE(row, 0);
    const QModelIndex index = list.model()->index(row, 0);
    EXPECT_EQ(index.data().toString(), QStringLiteral("<b>tučně &amp; %1 x.log")) << "the name in the folder list";
    EXPECT_EQ(shownToolTip(index.data(Qt::ToolTipRole).toString()), QString::fromStdString(odd));
    ASSERT_TRUE(largestList(page));
    const QModelIndex largest = largestList(page)->model()->index(0, 0);
    EXPECT_EQ(largest.data().toString(), QStringLiteral("<b>tučně &amp; %1 x.log")) << "the name in the largest files";
    EXPECT_EQ(shownToolTip(largest.data(Qt::ToolTipRole).toString()), QString::fromStdString(odd));
    // A QLabel guesses its format by default and would render a name like this as markup. Each
    // label with text must therefore be set to plain text; empty ones are let through.
    for (auto* label : page.findChildren<QLabel*>())
        EXPECT_TRUE(label->textFormat() == Qt::PlainText || label->text().isEmpty()) << label->text().toStdString();
}

TEST_F(StoragePage, BeforeTheFirstScanTheIntroductionSitsUnderTheHeader) {
    // Takes away the map that SetUp put in, so the page is built in its state before a scan.
    m_model.setStorage(std::nullopt);
    StorageView page(m_model);
    page.resize(1000, 640);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    auto* scan = page.findChild<QAbstractButton*>(QStringLiteral("scan"));
    QLabel* intro = nullptr;
    // The introduction is found by how its text begins; intro stays null when no label matches,
    // and the check below then fails.
    for (auto* label : page.findChildren<QLabel*>())
        if (label->text().startsWith(QStringLiteral("Projde domovskou složku"))) intro = label;
    ASSERT_TRUE(intro && intro->isVisible());
    // Both positions are mapped to the page, since the two widgets may have different parents and
    // their own coordinates could not be compared.
    const int introTop = intro->mapTo(&page, QPoint(0, 0)).y();
    const int scanBottom = scan->mapTo(&page, QPoint(0, scan->height())).y();
    EXPECT_LE(introTop - scanBottom, 30) << "the introduction follows the header";
    // A label stretched by the layout would be taller than its text needs at this width; 2 pixels
    // are left as slack.
    EXPECT_LE(intro->height(), intro->heightForWidth(intro->width()) + 2) << "it is not stretched over the page";

    m_model.setStorage(m_map);
    // The open page has to switch over by itself; events are processed so that the new layout is
    // in place before positions are read.
    QApplication::processEvents();
    EXPECT_FALSE(intro->isVisible());
    const Sunburst& chart = page.chart();
    // On a page 640 high the chart's lower edge must be at 600 or below.
    EXPECT_GE(chart.mapTo(&page, QPoint(0, chart.height())).y(), page.height() - 40)
        << "after a scan the lists and the chart take the height";
}

} // namespace
} // namespace velmora
