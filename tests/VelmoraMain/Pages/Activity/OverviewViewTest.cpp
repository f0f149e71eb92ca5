// The overview driven through its widgets: the access card only when the
// probe refuses, the disk card from the home's volume with the storage
// link, the score ring, the tiles and badges, and the 5-second loop that
// lives only while the page is shown.
#include "Controls/Meter.h"
#include "Controls/Page.h"
#include "Model/Model.h"
#include "Pages/Activity/Badge.h"
#include "Pages/Activity/OverviewView.h"
#include "Pages/Activity/RefreshLoop.h"
#include "Pages/Activity/ScoreRing.h"
#include "VelmoraMain/Doubles/TestFacilities.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

namespace velmora {
namespace {

using namespace std::chrono_literals;

// Drives the overview against a model whose outside world is played: commands fail, the stats
// source returns empty stats, and the access probe reads a flag that the test can flip. A test
// calls make first, then creates the page as a local and shows it, which starts the loop. Model
// setters then change what the page displays, with no wait for a refresh. Before returning, a test
// calls settle, because the first step uses the model and must not outlive it.
class OverviewPage : public ::testing::Test {
protected:
    void make(bool granted) {
        m_probe = std::make_shared<bool>(granted);
        // The count goes up although ps fails, so it measures refreshes and not successful
        // samples.
        m_doubles.runner = [runs = m_runs](const std::string& executable, const std::vector<std::string>&) {
            if (executable == "/bin/ps") ++*runs;
            return RunResult{-1, "not played"};
        };
        ModelFacilities facilities = m_doubles.facilities();
        // The probe shares the flag with the test, so a change to *m_probe is seen the next time
        // the model asks.
        facilities.fullDiskAccess = [probe = m_probe] { return *probe; };
        m_model = std::make_unique<Model>(m_fixture, facilities);
        // A kernel without pressure stall information: no pressure level.
        m_model->setStatsSource([] { return SystemStats{}; });
    }

    // Gives null when there is no child of that name or when it is not a T.
    template <typename T = QWidget>
    T* named(const OverviewView& page, const char* name) {
        return page.findChild<T*>(QString::fromLatin1(name));
    }

    // The page's first step loads the login items and samples; the model
    // must outlive it.
    static void settle(const OverviewView& page) {
        // A failed assertion here leaves settle alone, and the calling test goes on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page.loop().stepping(); }, 10000));
    }

    std::shared_ptr<Fixture> m_fixture = std::make_shared<Fixture>();
    std::shared_ptr<bool> m_probe;
    std::shared_ptr<std::atomic<int>> m_runs = std::make_shared<std::atomic<int>>(0);
    test::TestFacilities m_doubles;
    // Declared last, so the model is destroyed before the doubles and the flag that it was built
    // with.
    std::unique_ptr<Model> m_model;
};

TEST_F(OverviewPage, ShowsTheAccessCardOnlyWhileTheProbeRefuses) {
    make(false);
    OverviewView page(*m_model, nullptr, 1h);
    page.resize(1000, 900);
    page.show();
    EXPECT_EQ(page.page().title(), QStringLiteral("Přehled"));
    ASSERT_NE(named(page, "accessCard"), nullptr);
    EXPECT_TRUE(named(page, "accessCard")->isVisible());
    EXPECT_FALSE(named(page, "accessGranted")->isVisible());

    QTest::mouseClick(named<QAbstractButton>(page, "openSettings"), Qt::LeftButton);
    // Comparing the whole list also proves that the click caused exactly one call.
    EXPECT_EQ(m_doubles.workspace->calls, std::vector<std::string>{
                                              "open x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles"});
    *m_probe = true;
    // Flipping the flag changes nothing by itself; the click makes the model ask the probe again.
    QTest::mouseClick(named<QAbstractButton>(page, "recheck"), Qt::LeftButton);
    EXPECT_TRUE(m_model->hasFDA());
    EXPECT_FALSE(named(page, "accessCard")->isVisible());
    EXPECT_TRUE(named(page, "accessGranted")->isVisible()) << "granted: the mint line alone";
    settle(page);
}

TEST_F(OverviewPage, BecomingActiveTestsAccessAgainAndRereadsTheDisk) {
    make(false);
    OverviewView page(*m_model, nullptr, 1h);
    page.show();
    // Clears the reading made when the page was shown, so that a value further down can come only
    // from a new one.
    page.showDisk(std::nullopt);
    *m_probe = true;
    // Sends the signal by hand, which runs the page's handler at once without needing the desktop
    // to activate the application.
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(m_model->hasFDA());
    EXPECT_TRUE(page.disk().has_value());
    EXPECT_FALSE(named(page, "accessCard")->isVisible());
    settle(page);
}

TEST_F(OverviewPage, ReadsTheHomesVolumeAndOffersTheStoragePageWithoutAMap) {
    make(true);
    OverviewView page(*m_model, nullptr, 1h);
    page.resize(1000, 900);
    EXPECT_FALSE(page.disk().has_value()) << "absent until the page is shown";
    page.show();
    ASSERT_TRUE(page.disk().has_value());
    // The figures are those of the real volume under the test, so only relations between them can
    // be checked.
    EXPECT_GT(page.disk()->total, 0);
    EXPECT_LE(page.disk()->free, page.disk()->total);
    EXPECT_TRUE(named(page, "diskCard")->isVisible());
    // With neither a map nor findings the whole used space is one part, as in the split's
    // fallback.
    const std::vector<DiskPart> parts = page.parts();
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].name, QStringLiteral("Obsazeno"));

    auto* explore = named<QAbstractButton>(page, "explore");
    ASSERT_TRUE(explore->isVisible());
    QTest::mouseClick(explore, Qt::LeftButton);
    EXPECT_EQ(m_model->section(), Section::storage);

    // An empty map is enough: the link depends on whether a map exists, not on what it holds.
    m_model->setStorage(StorageMap{});
    EXPECT_FALSE(explore->isVisible()) << "a storage map makes the link unnecessary";
    settle(page);
}

TEST_F(OverviewPage, ScoreRingWaitsForAScan) {
    make(true);
    OverviewView page(*m_model, nullptr, 1h);
    page.resize(1000, 900);
    page.show();
    auto* ring = page.findChild<ScoreRing*>();
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->centreText(), QStringLiteral("–"));
    auto* scan = named<QAbstractButton>(page, "scan");
    EXPECT_TRUE(scan->isVisible());
    EXPECT_EQ(scan->text(), QStringLiteral("Spustit sken"));
    // Being busy changes the button's text and disables it, but the ring keeps waiting for a
    // finished scan.
    m_model->setBusy(true);
    EXPECT_EQ(scan->text(), QStringLiteral("Skenuji…"));
    EXPECT_FALSE(scan->isEnabled());

    Finding junk;
    junk.level = Level::safe;
    junk.measurement.bytes = 2'500'000'000;
    m_model->setFindings({junk});
    // The findings are set before the scanned flag, so the score is already based on them: 2.5 GB
    // of safe findings give 90.
    m_model->setScanned(true);
    EXPECT_EQ(ring->centreText(), QStringLiteral("90"));
    EXPECT_FALSE(scan->isVisible());
    settle(page);
}

TEST_F(OverviewPage, TilesAndBadgesFollowTheModel) {
    make(true);
    OverviewView page(*m_model, nullptr, 1h);
    page.resize(1000, 900);
    page.show();
    QList<QLabel*> values = page.findChildren<QLabel*>(QStringLiteral("value"));
    ASSERT_EQ(values.size(), 2);
    EXPECT_EQ(values[0]->text(), QStringLiteral("–")) << "an unreadable pressure level";
    EXPECT_TRUE(page.findChildren<Badge*>().isEmpty()) << "no finished cleanup, no badge section";

    StartupItem on;
    on.label = "a";
    StartupItem off = on;
    off.disabled = true;
    StartupItem broken = on;
    broken.programMissing = true;
    // Three items, one of them disabled, make the meter 2/3. The item without its program still
    // counts as enabled, and it is also the one in the subtitle.
    m_model->setStartup({on, off, broken});
    LogRecord done;
    done.phase = Phase::done;
    // Reckoned from the model's own clock, so the cleanup is one day old by the time that the
    // badges use.
    done.date = m_model->now() - std::chrono::hours(24);
    m_model->setHistory({done});

    // Looked up again after the change, so the checks do not depend on whether the tiles were kept
    // or built anew.
    values = page.findChildren<QLabel*>(QStringLiteral("value"));
    ASSERT_EQ(values.size(), 2);
    EXPECT_EQ(values[1]->text(), QStringLiteral("3"));
    const QList<QLabel*> subtitles = page.findChildren<QLabel*>(QStringLiteral("subtitle"));
    ASSERT_EQ(subtitles.size(), 2);
    EXPECT_EQ(subtitles[1]->text(), QStringLiteral("1 bez programu"));
    const QList<Meter*> meters = page.findChildren<Meter*>(QStringLiteral("meter"));
    ASSERT_EQ(meters.size(), 2);
    EXPECT_DOUBLE_EQ(meters[1]->fraction(), 2.0 / 3);

    const QList<Badge*> badges = page.findChildren<Badge*>();
    ASSERT_EQ(badges.size(), 4);
    EXPECT_TRUE(badges[0]->lit()) << "a cleanup yesterday, nothing failed";
    EXPECT_FALSE(badges[1]->lit()) << "no catalog loaded yet";
    EXPECT_FALSE(badges[2]->lit()) << "a broken login item";
    EXPECT_FALSE(badges[3]->lit());

    InstalledApp app;
    app.path = "/A/X.app";
    m_model->setInstalled({app});
    // An empty catalog proves nothing, so the badge lights once an application is listed and goes
    // out again when one cannot be identified.
    EXPECT_TRUE(page.findChildren<Badge*>().at(1)->lit()) << "a catalog without leftovers";
    m_model->setUnidentifiedApps({"/A/Bez identifikátoru.app"});
    EXPECT_FALSE(page.findChildren<Badge*>().at(1)->lit()) << "leftovers held back are no proof of none";
    settle(page);
}

TEST_F(OverviewPage, RefreshesWhileShownAndStopsWhenHidden) {
    make(true);
    OverviewView page(*m_model, nullptr, 10ms);
    page.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return *m_runs >= 3; }, 5000));
    // The stats come from the source set in make and not from ps, so they are present although the
    // commands fail.
    EXPECT_TRUE(m_model->stats().has_value());
    page.hide();
    // The step under way may still run ps, so the count is taken only after it has ended.
    settle(page);
    EXPECT_FALSE(page.loop().waiting());
    const int after = *m_runs;
    QTest::qWait(60);
    EXPECT_EQ(*m_runs, after);
}

} // namespace
} // namespace velmora
