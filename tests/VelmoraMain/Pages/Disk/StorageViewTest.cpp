// The storage page over a hand-made map: the items it shows at each level,
// going up, and the ring chart's hover and taps moving through folders; the
// largest-files list; names and paths shown as they are; the page's layout
// before a scan; and a root the scan could not walk.
#include "Model/Model.h"
#include "Pages/Disk/ElidedLabel.h"
#include "Pages/Disk/StorageView.h"
#include "Pages/Disk/Sunburst.h"
#include "VelmoraMain/Doubles/TestFacilities.h"
#include "VelmoraMain/Doubles/WaitFor.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTabBar>
#include <QTest>
#include <QTextDocumentFragment>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>

namespace velmora {
namespace {

class StoragePage : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string home = m_fixture->home();
        const std::string apps = m_fixture->applications();
        m_map.totals = {{home, 1000}, {apps, 3000}, {home + "/Projects", 900}};
        m_map.children[home] = {{home + "/Projects", 900, true, {}}, {home + "/notes.txt", 100, false, {}}};
        m_map.children[home + "/Projects"] = {{home + "/Projects/a.bin", 900, false, {}}};
        m_map.children[apps] = {{apps + "/Big.app", 3000, false, {}}};
        m_model.setStorage(m_map);
    }
    // The point at the middle of ring 0 at `turn` (0 at 12 o'clock, clockwise).
    static QPoint innerRing(const Sunburst& chart, double turn) {
        const double r = 0.5 * std::min(chart.width(), chart.height()) / 2;
        const double a = 2 * std::numbers::pi * turn;
        return QPoint(static_cast<int>(std::lround(chart.width() / 2.0 + r * std::sin(a))),
                      static_cast<int>(std::lround(chart.height() / 2.0 - r * std::cos(a))));
    }

    std::shared_ptr<Fixture> m_fixture = std::make_shared<Fixture>();
    test::TestFacilities m_doubles;
    Model m_model{m_fixture, m_doubles.facilities()};
    StorageMap m_map;
};

TEST_F(StoragePage, ShowsTheRootsAtTheTopAndGoesUpFolderByFolder) {
    StorageView page(m_model);
    const std::vector<StorageItem> top = page.currentItems();
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].path, m_fixture->home()) << "the roots keep their order, home first";
    EXPECT_EQ(top[0].bytes, 1000);
    EXPECT_EQ(top[1].bytes, 3000);
    EXPECT_FALSE(page.findChild<QAbstractButton*>(QStringLiteral("back"))->isEnabled());
    page.goUp();
    EXPECT_EQ(m_model.storagePath(), std::nullopt) << "nothing above the top";
    EXPECT_EQ(page.chart().arcs().front().item.path, m_fixture->applications()) << "the chart orders by size";

    m_model.setStoragePath(m_fixture->path("Projects"));
    ASSERT_EQ(page.currentItems().size(), 1u);
    EXPECT_EQ(page.chart().labelName(), QStringLiteral("Projects"));
    page.goUp();
    EXPECT_EQ(m_model.storagePath(), m_fixture->home());
    EXPECT_EQ(page.currentItems().size(), 2u);
    QTest::mouseClick(page.findChild<QAbstractButton*>(QStringLiteral("back")), Qt::LeftButton);
    EXPECT_EQ(m_model.storagePath(), std::nullopt) << "from a scan root back to the top";

    m_model.setStoragePath(m_fixture->path("Empty"));
    EXPECT_TRUE(page.currentItems().empty()) << "a folder without children shows nothing";
    EXPECT_TRUE(page.chart().arcs().empty());
    EXPECT_EQ(page.chart().labelName(), QStringLiteral("Empty"));
}

TEST_F(StoragePage, HoverNamesAnArcAndTapsMoveThroughFolders) {
    m_model.setStoragePath(m_fixture->home());
    StorageView page(m_model);
    page.resize(1000, 640);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    Sunburst& chart = page.chart();
    ASSERT_GT(chart.width(), 100);
    ASSERT_EQ(chart.arcs().size(), 3u);  // Projects, its file, notes.txt
    EXPECT_EQ(chart.labelName(), QStringLiteral("home"));

    QTest::mouseMove(&chart, innerRing(chart, 0.95));
    ASSERT_TRUE(chart.hover());
    EXPECT_EQ(chart.hover()->name(), "notes.txt");
    EXPECT_EQ(chart.labelName(), QStringLiteral("notes.txt"));
    QTest::mouseClick(&chart, Qt::LeftButton, {}, innerRing(chart, 0.95));
    EXPECT_EQ(m_model.storagePath(), m_fixture->home()) << "a file's arc opens nothing";

    QTest::mouseMove(&chart, innerRing(chart, 0.3));
    ASSERT_TRUE(chart.hover());
    EXPECT_EQ(chart.hover()->name(), "Projects");
    QTest::mouseClick(&chart, Qt::LeftButton, {}, innerRing(chart, 0.3));
    EXPECT_EQ(m_model.storagePath(), m_fixture->path("Projects"));
    EXPECT_FALSE(chart.hover()) << "cleared before navigating";

    const QPoint centre(chart.width() / 2, chart.height() / 2);
    QTest::mouseClick(&chart, Qt::LeftButton, {}, centre);
    EXPECT_EQ(m_model.storagePath(), m_fixture->home()) << "the centre goes up";
    QTest::mouseClick(&chart, Qt::LeftButton, {}, centre);
    EXPECT_EQ(m_model.storagePath(), std::nullopt);
    QTest::mouseClick(&chart, Qt::LeftButton, {}, centre);
    EXPECT_EQ(m_model.storagePath(), std::nullopt) << "at the top the centre does nothing";
}

TEST_F(StoragePage, RefusedItemsShowALockAndBusyDisablesTrashing) {
    StorageView page(m_model);
    EXPECT_TRUE(page.findChildren<QAbstractButton*>(QStringLiteral("trashItem")).empty())
        << "the roots themselves are never removable";
    m_model.setStoragePath(m_fixture->applications());
    const QList<QAbstractButton*> trash = page.findChildren<QAbstractButton*>(QStringLiteral("trashItem"));
    ASSERT_EQ(trash.size(), 1) << "the bundle in the folder list (it is no large item)";
    EXPECT_TRUE(trash[0]->isEnabled());
    m_model.setBusy(true);
    EXPECT_FALSE(trash[0]->isEnabled());
}

// The text a tooltip shows: Qt reads one that looks like markup as markup.
QString shownToolTip(const QString& tip) {
    return Qt::mightBeRichText(tip) ? QTextDocumentFragment::fromHtml(tip).toPlainText() : tip;
}

TEST_F(StoragePage, ARootTheScanCouldNotWalkIsNotListed) {
    std::filesystem::remove_all(m_fixture->applications());
    m_fixture->write("Documents/report.txt", std::string(5000, 'r'));
    test::waitFor(m_model.scanStorage());
    ASSERT_TRUE(m_model.storage());
    StorageView page(m_model);
    const std::vector<StorageItem> top = page.currentItems();
    ASSERT_EQ(top.size(), 1u) << "only the home folder was walked";
    EXPECT_EQ(top[0].path, m_fixture->home());
    EXPECT_EQ(top[0].bytes, m_model.storage()->totals.at(m_fixture->home()));
    EXPECT_EQ(page.findChildren<QAbstractButton*>(QStringLiteral("open")).size(), 1) << "nothing to open for the missing root";
    ASSERT_FALSE(page.chart().arcs().empty());
    for (const auto& arc : page.chart().arcs()) EXPECT_NE(arc.item.path, m_fixture->applications());
}

TEST_F(StoragePage, LargestFilesListInTheMapsOrderWithSizesPlacesAndActions) {
    const std::string home = m_fixture->home();
    m_map.largest = {{home + "/Movies/film.mov", 2'200'000'000, false, {}},
                     {m_fixture->applications() + "/Big.app", 1'100'000'000, false, {}},
                     {home + "/Downloads/disk.iso", 55'000'000, false, {}}};
    m_model.setStorage(m_map);
    StorageView page(m_model);
    auto* tabs = page.findChild<QTabBar*>();
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Největší soubory"));
    tabs->setCurrentIndex(1);

    const QList<QWidget*> rows = page.findChildren<QWidget*>(QStringLiteral("largestRow"));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_TRUE(rows[0]->isVisibleTo(&page)) << "the tab shows the largest files";
    struct Shown {
        QString name, folder, size;
        int bar;
    };
    const std::vector<Shown> expected{{"film.mov", "~/Movies", "2,2 GB", 1000},
                                      {"Big.app", QString::fromStdString(m_fixture->applications()), "1,1 GB", 500},
                                      {"disk.iso", "~/Downloads", "55 MB", 25}};
    for (int i = 0; i < rows.size(); ++i) {
        const QList<ElidedLabel*> texts = rows[i]->findChildren<ElidedLabel*>();
        ASSERT_EQ(texts.size(), 2) << i;
        EXPECT_EQ(texts[0]->text(), expected[i].name) << i;
        EXPECT_EQ(texts[1]->text(), expected[i].folder) << i;
        const auto* size = rows[i]->findChild<QLabel*>(QStringLiteral("size"));
        const auto* bar = rows[i]->findChild<QProgressBar*>();
        ASSERT_TRUE(size && bar) << i;
        EXPECT_EQ(size->text(), expected[i].size) << i;
        EXPECT_EQ(bar->value(), expected[i].bar) << i << ": the first item is the scale";
        EXPECT_EQ(shownToolTip(rows[i]->toolTip()), QString::fromStdString(m_map.largest[i].path)) << i;
    }

    QAbstractButton* reveal = nullptr;
    for (auto* button : rows[1]->findChildren<QAbstractButton*>())
        if (button->text() == QStringLiteral("Ve Finderu")) reveal = button;
    ASSERT_TRUE(reveal);
    QTest::mouseClick(reveal, Qt::LeftButton);
    EXPECT_EQ(m_doubles.workspace->calls, std::vector<std::string>{"reveal " + m_map.largest[1].path});
}

TEST_F(StoragePage, NamesAndPathsAreShownAsTheyAre) {
    const std::string home = m_fixture->home();
    const std::string odd = home + "/<b>tučně &amp; %1 x.log";
    m_map.children[home].push_back({odd, 60'000'000, false, {}});
    m_map.largest = {{odd, 60'000'000, false, {}}};
    m_model.setStorage(m_map);
    m_model.setStoragePath(home);
    StorageView page(m_model);

    bool listed = false;
    for (auto* label : page.findChildren<ElidedLabel*>()) {
        if (label->text() != QStringLiteral("<b>tučně &amp; %1 x.log")) continue;
        listed = true;
        EXPECT_EQ(shownToolTip(label->parentWidget()->toolTip()), QString::fromStdString(odd));
    }
    EXPECT_TRUE(listed) << "the name in the folder list and the largest files";
    for (auto* label : page.findChildren<QLabel*>())
        EXPECT_TRUE(label->textFormat() == Qt::PlainText || label->text().isEmpty()) << label->text().toStdString();
}

TEST_F(StoragePage, BeforeTheFirstScanTheIntroductionSitsUnderTheHeader) {
    m_model.setStorage(std::nullopt);
    StorageView page(m_model);
    page.resize(1000, 640);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    auto* scan = page.findChild<QAbstractButton*>(QStringLiteral("scan"));
    QLabel* intro = nullptr;
    for (auto* label : page.findChildren<QLabel*>())
        if (label->text().startsWith(QStringLiteral("Projde domovskou složku"))) intro = label;
    ASSERT_TRUE(intro && intro->isVisible());
    const int introTop = intro->mapTo(&page, QPoint(0, 0)).y();
    const int scanBottom = scan->mapTo(&page, QPoint(0, scan->height())).y();
    EXPECT_LE(introTop - scanBottom, 30) << "the introduction follows the header";
    EXPECT_LE(intro->height(), intro->heightForWidth(intro->width()) + 2) << "it is not stretched over the page";

    m_model.setStorage(m_map);
    QApplication::processEvents();
    EXPECT_FALSE(intro->isVisible());
    const Sunburst& chart = page.chart();
    EXPECT_GE(chart.mapTo(&page, QPoint(0, chart.height())).y(), page.height() - 40)
        << "after a scan the lists and the chart take the height";
}

} // namespace
} // namespace velmora
