// Listing and switching login items through the model, against a runner
// that plays launchctl: the banners, the reload after every switch, and
// launchctl kept off the main thread.
#include "Model/Model.h"
#include "VelmoraMain/Doubles/PlayedLaunchctl.h"
#include "VelmoraMain/Doubles/TestFacilities.h"
#include "VelmoraMain/Doubles/WaitFor.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// The label is pasted into the XML as it is, so it must contain no markup characters such as < or
// &. No RunAtLoad key is written, unlike the plist of the last test.
std::string agent(const std::string& label) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Label</key><string>" +
           label + "</string><key>Program</key><string>/bin/true</string></dict></plist>\n";
}

// Each test starts with two agents on disk: one placed through the fixture's write(), which the
// model can switch, and one directly under root(), which it lists but refuses to switch. The model
// gets its launchctl from m_doubles, while the tests read and steer the same played launchctl
// through m_launchctl.
class LoginItems : public ::testing::Test {
protected:
    void SetUp() override {
        m_fixture->write("Library/LaunchAgents/com.example.agent.plist", agent("com.example.agent"));
        fs::create_directories(m_fixture->root() + "/Library/LaunchAgents");
        std::ofstream(m_fixture->root() + "/Library/LaunchAgents/com.example.system.plist")
            << agent("com.example.system");
        // The lambda holds its own shared pointer, so the played launchctl lives as long as any
        // copy of the runner. It must be set before facilities() hands the doubles to the model
        // below.
        m_doubles.runner = [played = m_launchctl](const std::string& e, const std::vector<std::string>& a) {
            return (*played)(e, a);
        };
        m_model = std::make_unique<Model>(m_fixture, m_doubles.facilities());
    }

    // A stop that is still pending must not keep a worker waiting past the test.
    void TearDown() override { m_launchctl->releaseStops(); }

    // Returns a copy, so a test can keep an item after the list is reloaded or cleared; ask again
    // to see the new state. An absent label fails the test without ending it, and the caller goes
    // on with a default item.
    StartupItem item(const std::string& label) {
        for (const StartupItem& listed : m_model->startup())
            if (listed.label == label) return listed;
        ADD_FAILURE() << "no item " << label;
        return {};
    }

    // Members are destroyed in reverse order, so the model goes first, while the doubles,
    // launchctl and fixture it was built from still exist.
    std::shared_ptr<Fixture> m_fixture = std::make_shared<Fixture>();
    std::shared_ptr<test::PlayedLaunchctl> m_launchctl = std::make_shared<test::PlayedLaunchctl>();
    test::TestFacilities m_doubles;
    std::unique_ptr<Model> m_model;
};

TEST_F(LoginItems, SwitchingOffAnOwnAgentSaysSoAndReloadsTheList) {
    test::waitFor(m_model->loadStartup());
    ASSERT_EQ(m_model->startup().size(), 2u);
    EXPECT_FALSE(item("com.example.agent").disabled);
    // An old error is planted so that the empty error after the switch proves the switch cleared
    // it.
    m_model->setError(QStringLiteral("Změna se nepovedla: dřív"));

    test::waitFor(m_model->setStartup(item("com.example.agent"), false));

    EXPECT_EQ(m_model->error(), std::nullopt);
    EXPECT_EQ(m_model->message(), QStringLiteral("Vypnuto: com.example.agent"));
    EXPECT_TRUE(item("com.example.agent").disabled);

    test::waitFor(m_model->setStartup(item("com.example.agent"), true));
    EXPECT_EQ(m_model->message(), QStringLiteral("Zapnuto: com.example.agent"));
    EXPECT_FALSE(item("com.example.agent").disabled);
    EXPECT_FALSE(m_launchctl->threads.contains(QThread::currentThread())) << "launchctl ran on the main thread";
}

TEST_F(LoginItems, ASystemAgentCannotBeSwitchedAndTheListIsReloadedAllTheSame) {
    test::waitFor(m_model->loadStartup());
    const StartupItem system = item("com.example.system");
    // With the list emptied, finding two items at the end can only come from a reload. The item
    // was copied out beforehand because the switch still needs it.
    m_model->setStartup(std::vector<StartupItem>{});
    m_model->setMessage(QStringLiteral("Zapnuto: dřív"));

    test::waitFor(m_model->setStartup(system, false));

    EXPECT_EQ(m_model->message(), std::nullopt);
    EXPECT_EQ(m_model->error(), QStringLiteral("Změna se nepovedla: Tuhle položku nejde změnit."));
    EXPECT_EQ(m_model->startup().size(), 2u);
}

// An agent that ignores the request to end takes its ExitTimeOut to stop.
// Switching it on meanwhile must not leave a success and a failure standing
// together over an item that is off: the switch under way is the only one
// for its item until it has ended, and its banner is the last word.
TEST_F(LoginItems, AnItemIsSwitchedOnceAtATimeAndTheBannerSaysWhatHolds) {
    // Must be marked running before the list is loaded, or the item would read as not running and
    // there would be nothing to stop.
    m_launchctl->running.insert("com.example.agent");
    test::waitFor(m_model->loadStartup());
    const StartupItem agent = item("com.example.agent");
    ASSERT_TRUE(agent.running);
    // Holding stops before the switch begins keeps it unfinished for as long as the test needs.
    m_launchctl->holdStops();

    // The task is kept rather than awaited: a QCoro task starts at once and runs to its first
    // suspension, so the switch is under way while the test goes on.
    QCoro::Task<> stopping = m_model->setStartup(agent, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_launchctl->stopPending(); }, 5000));
    // The map goes from item path to the state asked for, so false here means being switched off.
    EXPECT_EQ(m_model->startupSwitching(), (std::map<std::string, bool>{{agent.path, false}}))
        << "pages see the switch under way";
    test::waitFor(m_model->loadStartup());
    ASSERT_TRUE(item("com.example.agent").disabled) << "the list read meanwhile shows it off but still running";
    // This opposite request has to end while the first stop is still held, since the release comes
    // later. It changes nothing: the item is still off at the end and the banner is that of the
    // first switch.
    test::waitFor(m_model->setStartup(item("com.example.agent"), true));

    m_launchctl->releaseStops();
    test::waitFor(std::move(stopping));
    EXPECT_EQ(m_model->error(), std::nullopt);
    EXPECT_EQ(m_model->message(), QStringLiteral("Vypnuto: com.example.agent"));
    EXPECT_TRUE(m_launchctl->disabled.contains("com.example.agent"));
    EXPECT_TRUE(m_launchctl->running.empty());
    EXPECT_TRUE(item("com.example.agent").disabled);
    EXPECT_FALSE(item("com.example.agent").running);
    EXPECT_TRUE(m_model->startupSwitching().empty());
}

TEST_F(LoginItems, ReloadingAnEqualListDoesNotNotify) {
    test::waitFor(m_model->loadStartup());
    // The spy is attached after the first load, which does change the list, so it counts the
    // second load alone.
    QSignalSpy spy(m_model.get(), &Model::changed);
    test::waitFor(m_model->loadStartup());
    EXPECT_EQ(spy.count(), 0);
}

// The model's own runner, where the system has no launchctl: switching an
// agent off ends with the message, not with launchctl missing.
TEST(LoginItemsOnThisSystem, SwitchingOffFinishesThroughTheModelsOwnRunner) {
    if (fs::exists("/bin/launchctl")) GTEST_SKIP() << "this system has a launchctl of its own";
    const auto fixture = std::make_shared<Fixture>();
    // Opening a FIFO for reading blocks until someone opens it for writing, and no one here does,
    // so the script stays alive until it is ended. As read is a shell builtin, there is no child
    // process to be left behind.
    const std::string program = fixture->write("bin/agent.sh", "#!/bin/sh\nread line < \"$0.wait\"\n");
    fs::permissions(program, fs::perms::owner_all);
    ASSERT_EQ(::mkfifo((program + ".wait").c_str(), 0600), 0) << "the script waits on it and never forks";
    fixture->write("Library/LaunchAgents/com.example.agent.plist",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Label</key>"
                   "<string>com.example.agent</string><key>Program</key><string>" + program +
                       "</string><key>RunAtLoad</key><true/></dict></plist>\n");
    test::TestFacilities doubles;
    ModelFacilities facilities = doubles.facilities();
    // Without a runner among the facilities, the model falls back to its own.
    facilities.runner.reset();
    Model model(fixture, std::move(facilities));

    test::waitFor(model.loadStartup());
    ASSERT_EQ(model.startup().size(), 1u);
    test::waitFor(model.setStartup(model.startup()[0], false));

    EXPECT_EQ(model.error(), std::nullopt);
    EXPECT_EQ(model.message(), QStringLiteral("Vypnuto: com.example.agent"));
    ASSERT_EQ(model.startup().size(), 1u);
    EXPECT_TRUE(model.startup()[0].disabled);

    // The plist has RunAtLoad set, so switching the agent on also starts its script. Switching it
    // off again below ends that process before the test is over.
    test::waitFor(model.setStartup(model.startup()[0], true));
    EXPECT_EQ(model.message(), QStringLiteral("Zapnuto: com.example.agent"));
    EXPECT_TRUE(model.startup()[0].running) << "switched on, the agent runs";
    test::waitFor(model.setStartup(model.startup()[0], false));
    EXPECT_FALSE(model.startup()[0].running) << "switched off, it has ended";
}

} // namespace
} // namespace velmora
