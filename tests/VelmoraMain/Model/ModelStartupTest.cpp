// Listing and switching login items through the model, against a runner
// that plays launchctl: the banners, the reload after every switch, and
// launchctl kept off the main thread.
#include "Model/Model.h"
#include "VelmoraMain/Doubles/TestFacilities.h"
#include "VelmoraMain/Doubles/WaitFor.h"

#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

namespace velmora {
namespace {

namespace fs = std::filesystem;

std::string agent(const std::string& label) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Label</key><string>" +
           label + "</string><key>Program</key><string>/bin/true</string></dict></plist>\n";
}

// Plays /bin/launchctl in the user's GUI domain: the disabled labels and
// the switches, recording the thread of every call.
struct PlayedLaunchctl {
    std::mutex mutex;
    std::set<std::string> disabled;
    std::set<QThread*> threads;

    RunResult operator()(const std::string& executable, const std::vector<std::string>& arguments) {
        std::lock_guard lock(mutex);
        threads.insert(QThread::currentThread());
        if (executable != "/bin/launchctl" || arguments.empty()) return {-1, executable + ": No such file"};
        const std::string domain = "gui/" + std::to_string(::getuid());
        const std::string& verb = arguments[0];
        if (verb == "print-disabled") {
            std::string out = "disabled services = {\n";
            for (const std::string& label : disabled) out += "\t\"" + label + "\" => disabled\n";
            return {0, out + "}\n"};
        }
        if (verb == "list") return {0, "PID\tStatus\tLabel\n"};
        if ((verb == "enable" || verb == "disable") && arguments.size() == 2) {
            const std::string label = arguments[1].substr(domain.size() + 1);
            if (verb == "enable") disabled.erase(label);
            else disabled.insert(label);
            return {0, ""};
        }
        return {0, ""};
    }
};

class LoginItems : public ::testing::Test {
protected:
    void SetUp() override {
        m_fixture->write("Library/LaunchAgents/com.example.agent.plist", agent("com.example.agent"));
        fs::create_directories(m_fixture->root() + "/Library/LaunchAgents");
        std::ofstream(m_fixture->root() + "/Library/LaunchAgents/com.example.system.plist")
            << agent("com.example.system");
        m_doubles.runner = [played = m_launchctl](const std::string& e, const std::vector<std::string>& a) {
            return (*played)(e, a);
        };
        m_model = std::make_unique<Model>(m_fixture, m_doubles.facilities());
    }

    StartupItem item(const std::string& label) {
        for (const StartupItem& listed : m_model->startup())
            if (listed.label == label) return listed;
        ADD_FAILURE() << "no item " << label;
        return {};
    }

    std::shared_ptr<Fixture> m_fixture = std::make_shared<Fixture>();
    std::shared_ptr<PlayedLaunchctl> m_launchctl = std::make_shared<PlayedLaunchctl>();
    test::TestFacilities m_doubles;
    std::unique_ptr<Model> m_model;
};

TEST_F(LoginItems, SwitchingOffAnOwnAgentSaysSoAndReloadsTheList) {
    test::waitFor(m_model->loadStartup());
    ASSERT_EQ(m_model->startup().size(), 2u);
    EXPECT_FALSE(item("com.example.agent").disabled);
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
    m_model->setStartup(std::vector<StartupItem>{});
    m_model->setMessage(QStringLiteral("Zapnuto: dřív"));

    test::waitFor(m_model->setStartup(system, false));

    EXPECT_EQ(m_model->message(), std::nullopt);
    EXPECT_EQ(m_model->error(), QStringLiteral("Změna se nepovedla: Tuhle položku nejde změnit."));
    EXPECT_EQ(m_model->startup().size(), 2u);
}

TEST_F(LoginItems, ReloadingAnEqualListDoesNotNotify) {
    test::waitFor(m_model->loadStartup());
    QSignalSpy spy(m_model.get(), &Model::changed);
    test::waitFor(m_model->loadStartup());
    EXPECT_EQ(spy.count(), 0);
}

// The model's own runner, where the system has no launchctl: switching an
// agent off ends with the message, not with launchctl missing.
TEST(LoginItemsOnThisSystem, SwitchingOffFinishesThroughTheModelsOwnRunner) {
    if (fs::exists("/bin/launchctl")) GTEST_SKIP() << "this system has a launchctl of its own";
    const auto fixture = std::make_shared<Fixture>();
    const std::string program = fixture->write("bin/agent.sh", "#!/bin/sh\nread line < \"$0.wait\"\n");
    fs::permissions(program, fs::perms::owner_all);
    ASSERT_EQ(::mkfifo((program + ".wait").c_str(), 0600), 0) << "the script waits on it and never forks";
    fixture->write("Library/LaunchAgents/com.example.agent.plist",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Label</key>"
                   "<string>com.example.agent</string><key>Program</key><string>" + program +
                       "</string><key>RunAtLoad</key><true/></dict></plist>\n");
    test::TestFacilities doubles;
    ModelFacilities facilities = doubles.facilities();
    facilities.runner.reset();
    Model model(fixture, std::move(facilities));

    test::waitFor(model.loadStartup());
    ASSERT_EQ(model.startup().size(), 1u);
    test::waitFor(model.setStartup(model.startup()[0], false));

    EXPECT_EQ(model.error(), std::nullopt);
    EXPECT_EQ(model.message(), QStringLiteral("Vypnuto: com.example.agent"));
    ASSERT_EQ(model.startup().size(), 1u);
    EXPECT_TRUE(model.startup()[0].disabled);

    test::waitFor(model.setStartup(model.startup()[0], true));
    EXPECT_EQ(model.message(), QStringLiteral("Zapnuto: com.example.agent"));
    EXPECT_TRUE(model.startup()[0].running) << "switched on, the agent runs";
    test::waitFor(model.setStartup(model.startup()[0], false));
    EXPECT_FALSE(model.startup()[0].running) << "switched off, it has ended";
}

} // namespace
} // namespace velmora
