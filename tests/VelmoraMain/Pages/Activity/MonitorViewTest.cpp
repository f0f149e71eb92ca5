// The monitor page driven through its widgets: the refresh loop lives only
// while the page is shown, the list shows 25 rows re-sorted at once by the
// picker, and "Ukončit…" hands the application to the quit dialog.
#include "Model/Model.h"
#include "Pages/Activity/MonitorView.h"
#include "Pages/Activity/RefreshLoop.h"
#include "Shell/PageHost.h"
#include "VelmoraMain/Doubles/TestFacilities.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>

#include <unistd.h>

namespace velmora {
namespace {

using namespace std::chrono_literals;

// Thirty processes of the user: pid 1..30, equal processor use but for
// pid 7, memory growing with the pid.
std::string psTable() {
    // The columns are pid, uid, processor use, resident size in KiB and path. The uid is the
    // test's own, since quitting is offered for the user's processes alone. Pid 7 is written with
    // a decimal comma, so it leads the list only if "80,0" is parsed as 80.
    std::string out;
    for (int pid = 1; pid <= 30; ++pid)
        out += fmt::format("{} {} {} {} /usr/bin/proc{}\n", pid, ::getuid(), pid == 7 ? "80,0" : "1.0", pid * 100, pid);
    return out;
}

// Plays a fixed process table to a real Model and counts how often it is asked for. The workspace
// double lists one running application under pid 7, the busiest process, so one row gets a name of
// its own and a quit button. Tests create their page as a local, so it is gone before the model it
// refers to.
class MonitorPage : public ::testing::Test {
protected:
    void SetUp() override {
        // The runner holds its own share of the counter, so the count stays valid for as long as
        // the runner does.
        m_doubles.runner = [runs = m_runs](const std::string& executable, const std::vector<std::string>&) {
            // Only the monitor's samples count: the smart-scan page the host shows first loads login items.
            if (executable == "/bin/ps") ++*runs;
            return executable == "/bin/ps" ? RunResult{0, psTable()} : RunResult{-1, "not played"};
        };
        m_doubles.workspace->running.push_back(
            RunningApplication{7, "Editor", "/Applications/Editor.app", "/Applications/Editor.app/Contents/MacOS/Editor",
                               "com.example.editor", 8'000'000});
        m_model = std::make_unique<Model>(nullptr, m_doubles.facilities(::testing::TempDir()));
    }

    // The names come in the order in which findChildren walks the widgets, which the tests read as
    // the order on screen.
    std::vector<QString> rowNames(const QWidget& page) {
        std::vector<QString> names;
        // The rows shown: those of the last list are hidden until the event loop deletes them.
        for (const QLabel* label : page.findChildren<QLabel*>(QStringLiteral("name")))
            if (label->isVisibleTo(&page)) names.push_back(label->text());
        return names;
    }

    // Atomic because ps is run away from the test's thread, which meanwhile polls the count.
    std::shared_ptr<std::atomic<int>> m_runs = std::make_shared<std::atomic<int>>(0);
    test::TestFacilities m_doubles;
    // Declared after the doubles, so it is destroyed before them.
    std::unique_ptr<Model> m_model;
};

TEST_F(MonitorPage, RefreshesWhileShownAndStopsWhenHidden) {
    MonitorView page(*m_model, nullptr, 10ms);
    EXPECT_FALSE(page.loop().running()) << "nothing runs before the page is shown";
    page.show();
    // Three samples prove a repeating loop, as a single refresh on show would stop at one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return *m_runs >= 3; }, 5000)) << "the loop repeats";
    EXPECT_TRUE(m_model->stats().has_value());

    page.hide();
    EXPECT_FALSE(page.loop().running());
    EXPECT_FALSE(page.loop().waiting()) << "no timer is left armed";
    // Hiding does not interrupt a step under way. The count is read only after that step has
    // ended, since it could still run ps and raise the number.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.loop().stepping(); }, 10000));
    EXPECT_FALSE(page.loop().waiting()) << "the step that was still running armed nothing";
    const int after = *m_runs;
    // Six periods of 10 ms, enough for a loop that was still alive to show itself.
    QTest::qWait(60);
    EXPECT_EQ(*m_runs, after) << "no refresh after the page was hidden";
}

TEST_F(MonitorPage, SwitchingAwayLeavesNoLoopBehind) {
    // The page's first refresh is held in ps until the page is gone.
    auto gate = std::make_shared<QSemaphore>();
    // Opens the gate also when an assertion leaves the test early, as the refresh would otherwise
    // wait in ps for good. It runs before the fixture destroys the model. A second release merely
    // adds an unused permit.
    const auto open = qScopeGuard([gate] { gate->release(); });
    m_doubles.runner = [runs = m_runs, gate](const std::string& executable, const std::vector<std::string>&) {
        if (executable != "/bin/ps") return RunResult{-1, "not played"};
        ++*runs;
        gate->acquire();
        return RunResult{0, psTable()};
    };
    // Replaces the model from SetUp, so that the one under test is built with the gated runner.
    m_model = std::make_unique<Model>(nullptr, m_doubles.facilities(::testing::TempDir()));
    PageHost host(*m_model);
    host.resize(900, 600);
    static_cast<QWidget&>(host).show();
    m_model->setSection(Section::monitor);
    ASSERT_NE(qobject_cast<MonitorView*>(host.currentPage()), nullptr);
    // The count is raised before the gate is reached, so 1 means that the step has started and is
    // now held.
    ASSERT_TRUE(QTest::qWaitFor([&] { return *m_runs == 1; }, 5000)) << "the first refresh is at once";

    m_model->setSection(Section::history);
    // Objects given to deleteLater live until their event is delivered. Delivering it here
    // destroys the old page while its step is still blocked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(host.findChildren<RefreshLoop*>().isEmpty());
    EXPECT_TRUE(host.findChildren<QTimer*>().isEmpty()) << "no timer left after a switch";
    gate->release();
    // The step outlives its page and still hands its sample to the model.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_model->top().size() == 30; }, 5000)) << "the running step finished";
    // A refresh armed by that step would come one period (2 s) after it.
    EXPECT_FALSE(QTest::qWaitFor([&] { return *m_runs > 1; }, 2500)) << "the finished step armed no other";
}

TEST_F(MonitorPage, ListsTwentyFiveRowsAndThePickerResortsAtOnce) {
    // With a period of one hour just the first refresh happens, so no later sample rebuilds the
    // rows during the test.
    MonitorView page(*m_model, nullptr, 1h);
    page.resize(900, 700);
    page.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_model->top().size() == 30; }, 5000));

    std::vector<QString> names = rowNames(page);
    ASSERT_EQ(names.size(), 25u);
    EXPECT_EQ(names[0], QStringLiteral("Editor")) << "the busiest first, with its application's name";
    EXPECT_EQ(names[1], QStringLiteral("proc1")) << "equal use keeps the order of ps";
    // Pid 7 is already on top, so the other 24 rows are pids 1 to 25 without 7.
    EXPECT_EQ(names[24], QStringLiteral("proc25"));

    auto* byMemory = page.findChild<QPushButton*>(QStringLiteral("byMemory"));
    ASSERT_NE(byMemory, nullptr);
    const int runs = *m_runs;
    QTest::mouseClick(byMemory, Qt::LeftButton);
    // Read without running the event loop in between, so the click itself must have rebuilt the
    // rows. Memory grows with the pid, which makes the 25 largest pids 30 down to 6.
    names = rowNames(page);
    ASSERT_EQ(names.size(), 25u);
    EXPECT_EQ(names[0], QStringLiteral("proc30"));
    EXPECT_EQ(names[24], QStringLiteral("proc6"));
    EXPECT_EQ(*m_runs, runs) << "re-sorted without a new sample";
    // The table reaches the model before the step has ended, and a step still running when the
    // test returns would use a destroyed model.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.loop().stepping(); }, 10000)) << "the model outlives the step";
}

TEST_F(MonitorPage, QuitOffersOnlyTheApplicationAndHandsItToTheDialog) {
    MonitorView page(*m_model, nullptr, 1h);
    page.resize(900, 700);
    page.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_model->top().empty(); }, 5000));

    const QList<QPushButton*> quits = page.findChildren<QPushButton*>(QStringLiteral("quit"));
    ASSERT_EQ(quits.size(), 1) << "only the row of a running application";
    EXPECT_EQ(quits[0]->text(), QStringLiteral("Ukončit…"));
    QTest::mouseClick(quits[0], Qt::LeftButton);
    ASSERT_TRUE(m_model->quitting().has_value());
    EXPECT_EQ(m_model->quitting()->pid, 7);
    EXPECT_EQ(m_model->quitting()->name, "Editor");
    // The table gives pid 7 a resident size of 700, which ps counts in KiB, hence 716,800 bytes.
    EXPECT_EQ(m_model->quitting()->bytes, 700 * 1024) << "the row's resident size";
    EXPECT_TRUE(m_model->confirmQuit());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.loop().stepping(); }, 10000)) << "the model outlives the step";
}

// Each sample builds the rows anew; the keys on a row's "Ukončit…" stay on
// that process's button rather than dropping to nothing every two seconds.
TEST_F(MonitorPage, TheQuitButtonKeepsTheKeysAsANewSampleRebuildsTheRows) {
    MonitorView page(*m_model, nullptr, 1h);
    page.resize(900, 700);
    page.show();
    page.activateWindow();
    // QApplication reports a focus widget only while one of its windows is active, so the check
    // below would find null without this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_model->top().empty(); }, 5000));
    QPushButton* quit = page.findChild<QPushButton*>(QStringLiteral("quit"));
    ASSERT_NE(quit, nullptr);
    quit->setFocus(Qt::TabFocusReason);

    std::vector<ProcessUsage> next = m_model->top();  // the next sample: some use changed
    // The same amount is added to each row, so the order stays and the rebuild alone is tested.
    for (ProcessUsage& process : next) process.bytes += 4096;
    m_model->setTop(std::move(next));
    const QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "the keys went nowhere";
    // The old button is compared by address and not read. It is deleted no earlier than the next
    // turn of the event loop, so the new one cannot have taken its address.
    EXPECT_NE(focus, quit) << "the button of the rows built anew";
    EXPECT_EQ(focus->objectName(), QStringLiteral("quit"));
    EXPECT_TRUE(focus->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.loop().stepping(); }, 10000)) << "the model outlives the step";
}

TEST_F(MonitorPage, ShowsTheTilesOnlyOnceThereIsASample) {
    MonitorView page(*m_model, nullptr, 1h);
    page.resize(1000, 700);
    // The page is never shown here, so its loop does not start and no sample can replace the
    // values set by hand.
    const QList<QLabel*> before = page.findChildren<QLabel*>(QStringLiteral("value"));
    EXPECT_TRUE(before.isEmpty()) << "before the first sample only banners, picker and list";

    SystemStats stats;
    stats.total = 16'000'000'000;
    stats.used = 8'000'000'000;
    m_model->setStats(stats);
    m_model->setCpu(0.25);
    const QList<QLabel*> values = page.findChildren<QLabel*>(QStringLiteral("value"));
    ASSERT_EQ(values.size(), 5);
    // The stats carry no pressure level, so the first tile says so while the others show their
    // figures. The sizes are in decimal units: 8,000,000,000 bytes read as 8 GB.
    EXPECT_EQ(values[0]->text(), QStringLiteral("Nevím"));
    EXPECT_EQ(values[1]->text(), QStringLiteral("25\u00A0%"));
    EXPECT_EQ(values[2]->text(), QStringLiteral("8 GB z 16 GB"));
}

} // namespace
} // namespace velmora
