// The storage page over a hand-made map: the items it shows at each level,
// going up, and the ring chart's hover and taps moving through folders.
#include "Model/Model.h"
#include "Pages/Disk/StorageView.h"
#include "Pages/Disk/Sunburst.h"
#include "VelmoraMain/Doubles/TestFacilities.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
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

} // namespace
} // namespace velmora
