// The login items page against a runner that plays launchctl: the three
// sections, which rows switch, switching on at once, switching off through
// the disable dialog's flags, and a refused switch reported with the list
// reloaded.
#include "Controls/Notices.h"
#include "Model/Model.h"
#include "Platform/LaunchctlStandIn.h"
#include "Platform/ProcessTable.h"
#include "Platform/ProgramProcesses.h"
#include "Platform/UniqueFd.h"
#include "Pages/Activity/ActivityText.h"
#include "Pages/Activity/StartupView.h"
#include "Shell/Confirmations.h"
#include "VelmoraMain/Doubles/PlayedLaunchctl.h"
#include "VelmoraMain/Doubles/TestFacilities.h"
#include "VelmoraMain/Doubles/WaitFor.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Builds a property list with a label, one Program path and RunAtLoad set. Both values are pasted
// in unescaped, so callers must pass text without XML special characters.
std::string agent(const std::string& label, const std::string& program = "/bin/true") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Label</key><string>" +
           label + "</string><key>Program</key><string>" + program +
           "</string><key>RunAtLoad</key><true/></dict></plist>\n";
}

// Each test gets four planted items: a running agent, an agent with an Apple label, a disabled
// agent whose program is missing, and a daemon. A test first calls showPage, then finds widgets by
// label through the helpers. The helpers look a widget up afresh on each call, so a row rebuilt by
// a reload is not read through an old pointer.
class LoginItemsPage : public ::testing::Test {
protected:
    void SetUp() override {
        m_fixture->write("Library/LaunchAgents/com.example.agent.plist", agent("com.example.agent"));
        // The file name is lower case but the label inside is not, and the helpers compare labels
        // exactly, so tests must ask for Com.Apple.own.
        m_fixture->write("Library/LaunchAgents/com.apple.own.plist", agent("Com.Apple.own"));
        // Nothing is written at this program path, which is what gives the row its warning symbol
        // and the sentence about a missing program.
        m_fixture->write("Library/LaunchAgents/com.example.gone.plist",
                         agent("com.example.gone", m_fixture->root() + "/missing-program"));
        // An ofstream creates no folders, so the daemon's folder has to exist before the file is
        // opened.
        fs::create_directories(m_fixture->root() + "/Library/LaunchDaemons");
        std::ofstream(m_fixture->root() + "/Library/LaunchDaemons/com.example.daemon.plist")
            << agent("com.example.daemon");
        // Off and running are separate sets in the played launchctl. Here one item is off and
        // another runs, and com.example.daemon is in neither.
        m_launchctl->disabled.insert("com.example.gone");
        m_launchctl->running.insert("com.example.agent");
        // The lambda holds its own shared pointer to the same object the tests reach through
        // m_launchctl. A refusal or a held stop set later in a test therefore takes effect in the
        // model's next call.
        m_doubles.runner = [played = m_launchctl](const std::string& e, const std::vector<std::string>& a) {
            return (*played)(e, a);
        };
        // The runner must be assigned before facilities() is called, since that call gathers what
        // the model is given.
        m_model = std::make_unique<Model>(m_fixture, m_doubles.facilities());
    }

    // A stop that is still pending must not keep a worker waiting past the test.
    void TearDown() override { m_launchctl->releaseStops(); }

    // An ASSERT here only returns from this helper, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well. The count of 4 stands for the three agents
    // and the one daemon planted in SetUp.
    void showPage() {
        m_page = std::make_unique<StartupView>(*m_model);
        m_page->resize(900, 700);
        m_page->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_model->startup().size() == 4; }, 5000)) << "shown, it loads";
    }

    // Goes from label to path through the model's list, then to the widget that carries the path
    // as its object name. The result is null when the model does not list the label or the page
    // has no widget for it.
    QWidget* row(const std::string& label) {
        for (const StartupItem& item : m_model->startup())
            if (item.label == label) return m_page->findChild<QWidget*>(QString::fromStdString(item.path));
        return nullptr;
    }

    // Null means either that the row is missing or that it has no switch. A test that expects no
    // switch must therefore assert the row first.
    QPushButton* switchOf(const std::string& label) {
        QWidget* shown = row(label);
        return shown ? shown->findChild<QPushButton*>(QStringLiteral("switch")) : nullptr;
    }

    // A missing row or label gives an empty string, so a comparison fails with a readable message
    // instead of crashing.
    QString status(const std::string& label) {
        QWidget* shown = row(label);
        const QLabel* text = shown ? shown->findChild<QLabel*>(QStringLiteral("status")) : nullptr;
        return text ? text->text() : QString();
    }

    // Returns the first button on the page with exactly this text, or null. For a text repeated in
    // several rows, search inside the row instead.
    QPushButton* button(const QString& text) {
        for (QPushButton* found : m_page->findChildren<QPushButton*>())
            if (found->text() == text) return found;
        return nullptr;
    }

    // Confirms switching the item off in the disable dialog the row opens.
    void switchOff(const std::string& label, Confirmations& confirmations) {
        // These assertions end only this helper, so callers need ASSERT_NO_FATAL_FAILURE around
        // it.
        ASSERT_NE(switchOf(label), nullptr);
        QTest::mouseClick(switchOf(label), Qt::LeftButton);
        // The dialog is asked for right after the click with no wait between, so the flags have to
        // open it within the click itself.
        QDialog* dialog = confirmations.dialog(Confirmation::disable).openDialog();
        ASSERT_NE(dialog, nullptr) << "the page's flags open the disable dialog";
        QPushButton* confirm = nullptr;
        // The confirming button reads Vypnout without an ellipsis, while the row's switch reads
        // Vypnout…, so an exact comparison keeps the two apart.
        for (QPushButton* found : dialog->findChildren<QPushButton*>())
            if (found->text() == QStringLiteral("Vypnout")) confirm = found;
        ASSERT_NE(confirm, nullptr);
        QTest::mouseClick(confirm, Qt::LeftButton);
    }

    // Reads the name of the row's state symbol. An empty string means that the row or its symbol
    // is missing.
    std::string state(const std::string& label) {
        QWidget* shown = row(label);
        const SymbolLine* symbol = shown ? shown->findChild<SymbolLine*>(QStringLiteral("state")) : nullptr;
        return symbol ? symbol->symbol() : std::string();
    }

    std::shared_ptr<Fixture> m_fixture = std::make_shared<Fixture>();
    std::shared_ptr<test::PlayedLaunchctl> m_launchctl = std::make_shared<test::PlayedLaunchctl>();
    test::TestFacilities m_doubles;
    // Members are destroyed in reverse order, so the page declared below goes before the model it
    // refers to. Keep the two in this order.
    std::unique_ptr<Model> m_model;
    std::unique_ptr<StartupView> m_page;
};

TEST_F(LoginItemsPage, AnEmptyListStillShowsTheThreeHeadings) {
    // Uses its own doubles and an empty fixture, because SetUp has already planted items in the
    // shared one.
    test::TestFacilities doubles;
    Model empty(std::make_shared<Fixture>(), doubles.facilities());
    StartupView page(empty);
    // Comparing whole vectors checks the number and the order of the headings along with their
    // texts.
    std::vector<QString> headings;
    for (const QLabel* label : page.findChildren<QLabel*>(QStringLiteral("heading"))) headings.push_back(label->text());
    EXPECT_EQ(headings, (std::vector<QString>{QStringLiteral("Tvoje"), QStringLiteral("Systémové (po přihlášení)"),
                                              QStringLiteral("Systémové (na pozadí)")}));
}

TEST_F(LoginItemsPage, OnlyTheUsersOwnNonAppleItemsSwitch) {
    ASSERT_NO_FATAL_FAILURE(showPage());
    ASSERT_NE(switchOf("com.example.agent"), nullptr);
    // The ellipsis marks a switch that opens a dialog first. Zapnout has none, because switching
    // on acts at once.
    EXPECT_EQ(switchOf("com.example.agent")->text(), QStringLiteral("Vypnout…"));
    EXPECT_EQ(status("com.example.agent"), QStringLiteral("Právě běží. Spouští se po přihlášení."));
    EXPECT_EQ(state("com.example.agent"), "play.circle");

    ASSERT_NE(switchOf("com.example.gone"), nullptr) << "a missing program keeps its switch";
    EXPECT_EQ(switchOf("com.example.gone")->text(), QStringLiteral("Zapnout"));
    EXPECT_EQ(state("com.example.gone"), "exclamationmark.triangle");
    // The status is put together from sentences in a fixed order: off or running, then a missing
    // program, then when the item starts.
    EXPECT_EQ(status("com.example.gone"),
              QStringLiteral("Vypnuto. Program, který má spouštět, už neexistuje. Spouští se po přihlášení."));

    // The row is asserted first, because switchOf also returns null when the whole row is absent.
    ASSERT_NE(row("Com.Apple.own"), nullptr);
    EXPECT_EQ(switchOf("Com.Apple.own"), nullptr) << "an Apple label in any case";
    ASSERT_NE(row("com.example.daemon"), nullptr);
    EXPECT_EQ(switchOf("com.example.daemon"), nullptr) << "system items are shown for information";
}

TEST_F(LoginItemsPage, SwitchingOffGoesThroughTheDialogAndOnHappensAtOnce) {
    ASSERT_NO_FATAL_FAILURE(showPage());
    Confirmations confirmations(*m_model, m_page.get());
    QTest::mouseClick(switchOf("com.example.agent"), Qt::LeftButton);
    // The click only records which item is to be switched off. The played launchctl is not changed
    // until the dialog is confirmed.
    ASSERT_TRUE(m_model->disabling().has_value());
    EXPECT_EQ(m_model->disabling()->label, "com.example.agent");
    EXPECT_FALSE(m_launchctl->disabled.contains("com.example.agent")) << "nothing changes before the confirmation";

    QDialog* dialog = confirmations.dialog(Confirmation::disable).openDialog();
    ASSERT_NE(dialog, nullptr) << "the page's flags open the disable dialog";
    QPushButton* confirm = nullptr;
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Vypnout")) confirm = button;
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm, Qt::LeftButton);
    // The switch ends only after events have been processed, so the test waits for the message
    // instead of reading it straight after the click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_model->message().has_value(); }, 5000));
    EXPECT_EQ(m_model->message(), QStringLiteral("Vypnuto: com.example.agent"));
    EXPECT_FALSE(m_model->confirmDisable()) << "closing the dialog resets its flag";
    // The message and the reloaded row are separate results, so the row gets a wait of its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return switchOf("com.example.agent")->text() == QStringLiteral("Zapnout"); },
                                5000));
    EXPECT_EQ(state("com.example.agent"), "pause.circle");

    QTest::mouseClick(switchOf("com.example.agent"), Qt::LeftButton);
    // Waits for the exact text. A message is already set from switching off, so waiting for just
    // any message could end before this switch has.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_model->message() == QStringLiteral("Zapnuto: com.example.agent"); },
                                5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return switchOf("com.example.agent")->text() == QStringLiteral("Vypnout…"); },
                                5000)) << "after the reload the row offers switching off again";
    EXPECT_EQ(state("com.example.agent"), "play.circle");
}

TEST_F(LoginItemsPage, ARefusedSwitchIsReportedAndTheListReloaded) {
    ASSERT_NO_FATAL_FAILURE(showPage());
    // Set only after showPage has loaded the list, so the refusal meets the switch and not the
    // first load.
    m_launchctl->refusal = "Operation not permitted while System Integrity Protection is engaged";
    // A stale list: the daemon is missing until the next reload.
    std::vector<StartupItem> stale = m_model->startup();
    // Leaves three of the four items. When the count is back at 4 below, the list must have been
    // read again, since the failed switch adds nothing itself.
    std::erase_if(stale, [](const StartupItem& item) { return item.label == "com.example.daemon"; });
    m_model->setStartup(stale);
    ASSERT_EQ(row("com.example.daemon"), nullptr);

    QTest::mouseClick(switchOf("com.example.gone"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_model->startup().size() == 4; }, 5000)) << "reloaded after the failure";
    EXPECT_EQ(m_model->message(), std::nullopt);
    // The banner is a fixed Czech lead followed by what launchctl answered, unchanged.
    EXPECT_EQ(m_model->error(), QStringLiteral("Změna se nepovedla: Operation not permitted while System Integrity "
                                               "Protection is engaged"));
    EXPECT_NE(row("com.example.daemon"), nullptr);
    ASSERT_NE(switchOf("com.example.gone"), nullptr);
    EXPECT_EQ(switchOf("com.example.gone")->text(), QStringLiteral("Zapnout")) << "still off";
}

// An agent that ignores the request to end keeps its stop pending for its
// ExitTimeOut. Its row offers no switch meanwhile, even after a reload that
// already reads it off, so the stop's outcome is the one banner that stands.
TEST_F(LoginItemsPage, ARowStaysBusyUntilItsSwitchHasEnded) {
    ASSERT_NO_FATAL_FAILURE(showPage());
    Confirmations confirmations(*m_model, m_page.get());
    // Has to come before the switch is confirmed, or the stop could finish before the test looks
    // at the busy row.
    m_launchctl->holdStops();
    ASSERT_NO_FATAL_FAILURE(switchOff("com.example.agent", confirmations));
    // Once the stop is known to be pending, the reload below is certain to run during it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_launchctl->stopPending(); }, 5000));

    QTest::mouseClick(button(QStringLiteral("Načíst znovu")), Qt::LeftButton);
    // Only the beginning is compared here. The full status is checked after the stop has been
    // released.
    ASSERT_TRUE(QTest::qWaitFor([&] { return status("com.example.agent").startsWith(QStringLiteral("Vypnuto.")); }, 5000))
        << "the reload reads it off";
    ASSERT_NE(switchOf("com.example.agent"), nullptr);
    EXPECT_FALSE(switchOf("com.example.agent")->isEnabled());
    EXPECT_EQ(switchOf("com.example.agent")->text(), QStringLiteral("Vypíná se…"));
    // A click on a disabled button does nothing, so this must neither open a dialog nor start a
    // second switch.
    QTest::mouseClick(switchOf("com.example.agent"), Qt::LeftButton);

    m_launchctl->releaseStops();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_model->message().has_value(); }, 5000));
    // The row may be rebuilt while this waits, so the switch is looked up and tested for null on
    // each try.
    ASSERT_TRUE(QTest::qWaitFor([&] { return switchOf("com.example.agent") && switchOf("com.example.agent")->isEnabled(); }, 5000));
    EXPECT_EQ(switchOf("com.example.agent")->text(), QStringLiteral("Zapnout"));
    EXPECT_EQ(status("com.example.agent"), QStringLiteral("Vypnuto. Spouští se po přihlášení."));
    const Notices* notices = m_page->findChild<Notices*>();
    ASSERT_NE(notices, nullptr);
    // Reads the banner on the page and not the model, since what stands in front of the user is
    // the point here.
    EXPECT_EQ(notices->messageText(), QStringLiteral("Vypnuto: com.example.agent"));
    EXPECT_FALSE(notices->errorShown());
    EXPECT_TRUE(m_launchctl->disabled.contains("com.example.agent"));
    // com.example.agent was the only running item, so an empty set means that it was stopped as
    // well as disabled.
    EXPECT_TRUE(m_launchctl->running.empty());
}

TEST_F(LoginItemsPage, FinderButtonRevealsTheFile) {
    ASSERT_NO_FATAL_FAILURE(showPage());
    QWidget* daemon = row("com.example.daemon");
    ASSERT_NE(daemon, nullptr);
    QPushButton* reveal = nullptr;
    // Searches only the daemon's row, so a button of the same text in another row cannot be taken
    // by mistake.
    for (QPushButton* button : daemon->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Ve Finderu")) reveal = button;
    ASSERT_NE(reveal, nullptr);
    QTest::mouseClick(reveal, Qt::LeftButton);
    // Calling back() on an empty list is undefined, so this has to be an ASSERT.
    ASSERT_FALSE(m_doubles.workspace->calls.empty());
    // The workspace double logs each call as a verb, a space and the path.
    EXPECT_EQ(m_doubles.workspace->calls.back(),
              "reveal " + m_fixture->root() + "/Library/LaunchDaemons/com.example.daemon.plist");
}

TEST_F(LoginItemsPage, TheSettingsButtonOpensTheUsersAgentsFolder) {
    ASSERT_NO_FATAL_FAILURE(showPage());
    QPushButton* settings = nullptr;
    for (QPushButton* button : m_page->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Položky při přihlášení v Nastavení")) settings = button;
    ASSERT_NE(settings, nullptr);
    QTest::mouseClick(settings, Qt::LeftButton);
    ASSERT_FALSE(m_doubles.workspace->calls.empty());
    // The button opens the folder under the fixture's home, not the one beside the daemons under
    // its root.
    EXPECT_EQ(m_doubles.workspace->calls.back(), "folder " + m_fixture->home() + "/Library/LaunchAgents");
    const Notices* notices = m_page->findChild<Notices*>();
    ASSERT_NE(notices, nullptr);
    EXPECT_FALSE(notices->errorShown());

    // From here the workspace double reports failure. The same button is clicked again and the
    // error is read without a wait, so it has to appear within the click.
    m_doubles.workspace->succeeds = false;
    QTest::mouseClick(settings, Qt::LeftButton);
    EXPECT_TRUE(notices->errorShown()) << "a desktop that cannot open the folder is no silent one";
    EXPECT_EQ(notices->errorText(), QStringLiteral("Otevřít nejde: tahle plocha nemá program, který by ukázal složku %1.")
                                        .arg(QString::fromStdString(m_fixture->home() + "/Library/LaunchAgents")));
}

// The processes of a process group that have not ended: one that ended but
// was not collected yet has an empty command line.
std::vector<std::int32_t> agentGroup(std::int32_t group) {
    std::vector<std::int32_t> members;
    // Processes can end while this loop runs. Then getpgid gives -1, which matches no real group,
    // and a file that failed to open peeks as end of file, so such a process is left out.
    for (const std::int32_t pid : processIds()) {
        std::ifstream commandLine("/proc/" + std::to_string(pid) + "/cmdline");
        if (::getpgid(pid) == group && commandLine.peek() != std::ifstream::traits_type::eof()) members.push_back(pid);
    }
    return members;
}

// Kills what is left of a process group when the test ends, however it ended.
struct GroupKiller {
    // Zero means nothing to kill.
    std::int32_t group = 0;
    ~GroupKiller() {
        // A negative pid makes kill address a whole group: group 4321 becomes kill(-4321). The
        // check matters because kill(0) would signal the test's own group.
        if (group > 0) ::kill(-group, SIGKILL);
    }
};

// The whole road on this system, which has no launchctl: the model's own
// runner, a running agent whose program is a script that starts another
// program, switched off on the page: the agent and what it started end.
TEST(LoginItemsPageOnThisSystem, SwitchingAnAgentOffEndsItAndThePageShowsItOff) {
    if (fs::exists("/bin/launchctl")) GTEST_SKIP() << "this system has a launchctl of its own";
    const auto fixture = std::make_shared<Fixture>();
    // The script puts sleep in the background and then blocks on opening the pipe, because opening
    // a FIFO for reading waits for a writer and none ever comes. That leaves exactly two
    // processes, the shell and sleep.
    const std::string program =
        fixture->write("bin/agent.sh", "#!/bin/sh\nsleep 3600 &\nread line < \"$0.wait\"\n");
    fs::permissions(program, fs::perms::owner_all);
    // The pipe has to exist before the script starts. Without it the redirection fails, the shell
    // ends and only sleep is left.
    ASSERT_EQ(::mkfifo((program + ".wait").c_str(), 0600), 0) << "the script waits on it";
    const std::string plist = fixture->write(
        "Library/LaunchAgents/com.example.agent.plist",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Label</key>"
        "<string>com.example.agent</string><key>ProgramArguments</key><array><string>" + program +
            "</string></array><key>RunAtLoad</key><true/></dict></plist>\n");
    const LaunchdPlaces places{fixture->home(), fixture->root()};
    // Loads the agent into the user's own domain, for example gui/1000 for user id 1000. RunAtLoad
    // makes it start without a further command.
    ASSERT_EQ(launchctlStandIn(places, {"bootstrap", "gui/" + std::to_string(::getuid()), plist}).status, 0);
    const ProgramIdentity identity = *programIdentity(program);
    std::vector<std::int32_t> started;
    // The agent leads its own process group, so its pid serves as the group id. The group must
    // hold 2 processes before the test goes on, or the started sleep could be missed below.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        started = processesRunning(identity, "XPC_SERVICE_NAME=com.example.agent", ::getuid());
        return started.size() == 1 && agentGroup(started[0]).size() == 2;
    }, 10000)) << "the agent and the program it started run";
    // Built only after the wait has succeeded, so started[0] exists. It is declared before the
    // model and the page and so acts after both are gone.
    const GroupKiller leftovers{started[0]};
    std::vector<UniqueFd> pinned;
    // A pidfd stays tied to one process even if its number is given to another later. They are
    // opened now, while both processes still run.
    for (const std::int32_t pid : agentGroup(started[0]))
        pinned.emplace_back(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));

    test::TestFacilities doubles;
    ModelFacilities facilities = doubles.facilities();
    // Removes the double's runner so that the model uses its own and the real processes are
    // stopped.
    facilities.runner.reset();
    Model model(fixture, std::move(facilities));
    StartupView page(model);
    Confirmations confirmations(model, &page);
    page.resize(900, 700);
    page.show();
    // The row is found by the plist path and looked up on each call, because a reload may replace
    // it.
    const auto row = [&]() -> QWidget* { return page.findChild<QWidget*>(QString::fromStdString(plist)); };
    // The type cannot be deduced from the arguments, which is why callers spell out
    // part.operator()<QLabel>("status"). It returns null while the row is missing.
    const auto part = [&]<typename T>(const char* name) -> T* { return row() ? row()->findChild<T*>(name) : nullptr; };
    ASSERT_TRUE(QTest::qWaitFor([&] { return part.operator()<QLabel>("status") != nullptr; }, 5000));
    EXPECT_EQ(part.operator()<QLabel>("status")->text(), QStringLiteral("Právě běží. Spouští se po přihlášení."));

    QTest::mouseClick(part.operator()<QPushButton>("switch"), Qt::LeftButton);
    QDialog* dialog = confirmations.dialog(Confirmation::disable).openDialog();
    ASSERT_NE(dialog, nullptr);
    QPushButton* confirm = nullptr;
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Vypnout")) confirm = button;
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm, Qt::LeftButton);

    // Waits for either outcome, so a failure shows up at once in the next two checks instead of
    // using up all 30 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.message() || model.error(); }, 30000));
    EXPECT_EQ(model.error(), std::nullopt);
    EXPECT_EQ(model.message(), QStringLiteral("Vypnuto: com.example.agent"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return part.operator()<QPushButton>("switch") &&
                     part.operator()<QPushButton>("switch")->text() == QStringLiteral("Zapnout"); },
        5000));
    EXPECT_EQ(part.operator()<QLabel>("status")->text(), QStringLiteral("Vypnuto. Spouští se po přihlášení."));
    EXPECT_EQ(part.operator()<SymbolLine>("state")->symbol(), "pause.circle");
    const Notices* notices = page.findChild<Notices*>();
    ASSERT_NE(notices, nullptr);
    EXPECT_FALSE(notices->errorShown());
    // A pidfd becomes readable when its process ends. So poll returns 1 for an ended process and 0
    // if it still runs after 10 seconds.
    for (const UniqueFd& process : pinned) {
        pollfd ended{process.get(), POLLIN, 0};
        EXPECT_EQ(::poll(&ended, 1, 10000), 1) << "the agent and what it started have ended";
    }
}

} // namespace
} // namespace velmora
