#include "Platform/LaunchctlStandIn.h"
#include "Platform/JobProcesses.h"
#include "Platform/ProgramProcesses.h"
#include "Startup/Startup.h"
#include "Support/ThrowawayTree.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using Scope = StartupItem::Scope;
using Calls = std::vector<std::vector<std::string>>;

// The body goes inside the top-level dict, so callers pass only keys and values.
std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\"><dict>" + body + "</dict></plist>\n";
}

// Program is always written; more adds further keys to the same dict.
std::string agent(const std::string& label, const std::string& program, const std::string& more = {}) {
    return plist("<key>Label</key><string>" + label + "</string><key>Program</key><string>" + program + "</string>" +
                 more);
}

std::string uid() { return std::to_string(::getuid()); }

// Plays /bin/launchctl from a state the test sets: the disabled labels, the
// listing's rows, and how enable and disable answer.
struct FakeLaunchctl {
    // Labels reported as disabled; enable and disable edit this set, so a later listing shows the
    // change.
    std::set<std::string> disabled;
    // Rows are tab-separated and start with the header, as in real output. No command changes
    // them; a test that wants a running agent adds a row.
    std::vector<std::string> listRows{"PID\tStatus\tLabel"};
    // What enable and disable return. A status other than 0 leaves the disabled set untouched.
    RunResult switchAnswer{0, ""};
    // When false, a switch still reports success but changes nothing, which only reading the state
    // again can reveal.
    bool launchdAccepts = true;
    // Arguments of each call to /bin/launchctl, in order; tests clear it after their own lookups
    // so that only the switch is counted.
    Calls calls;

    RunResult operator()(const std::string& executable, const std::vector<std::string>& arguments) {
        // Any other path fails as a missing program would, and is not recorded.
        if (executable != "/bin/launchctl") return {-1, executable + ": No such file or directory"};
        calls.push_back(arguments);
        const std::string& verb = arguments.at(0);
        if (verb == "print-disabled") {
            // Only the current user's gui domain is known, so a query for a wrong domain gets an
            // error and no labels.
            if (arguments.at(1) != "gui/" + uid()) return {113, "Bad domain\n"};
            std::string out = "disabled services = {\n";
            for (const std::string& label : disabled) out += "\t\"" + label + "\" => disabled\n";
            return {0, out + "}\n"};
        }
        if (verb == "list") {
            std::string out;
            for (const std::string& row : listRows) out += row + "\n";
            return {0, out};
        }
        if (verb == "enable" || verb == "disable") {
            if (switchAnswer.status == 0 && launchdAccepts) {
                // Cuts the domain off the target: "gui/501/com.example.a" leaves "com.example.a".
                const std::string label = arguments.at(1).substr(("gui/" + uid() + "/").size());
                if (verb == "enable") disabled.erase(label);
                else disabled.insert(label);
            }
            return switchAnswer;
        }
        // Other verbs, bootstrap and bootout among them, succeed without any effect on the state.
        return {0, ""};
    }
};

// Fixture with the three folders that are scanned: the user's agents, the system's agents and the
// daemons. Startup objects are made anew for each use, while the fake launchctl behind them lives
// as long as the test.
class StartupCatalogue : public test::ThrowawayTree {
protected:
    void SetUp() override {
        // The base class has to go first, as the folders below are made under m_root.
        ThrowawayTree::SetUp();
        fs::create_directories(m_root / "home/Library/LaunchAgents");
        fs::create_directories(m_root / "Library/LaunchAgents");
        fs::create_directories(m_root / "Library/LaunchDaemons");
    }

    Startup startup() {
        // The lambda holds a shared pointer, so copies of the runner still act on the one state
        // the test sees through m_launchctl.
        return Startup(path("home"), path("Library"),
                       [fake = m_launchctl](const std::string& e, const std::vector<std::string>& a) { return (*fake)(e, a); });
    }
    std::string userAgent(const std::string& name, const std::string& content) {
        return write(fs::path("home/Library/LaunchAgents") / name, content);
    }
    StartupItem only(const std::string& label) {
        for (const StartupItem& item : startup().items())
            if (item.label == label) return item;
        // Records the failure but goes on with an empty item, since a function that returns a
        // value cannot use a fatal assertion.
        ADD_FAILURE() << "no item " << label;
        return {};
    }

    // Shared by the Startup objects that startup() makes, so a switch through one is seen by the
    // next.
    std::shared_ptr<FakeLaunchctl> m_launchctl = std::make_shared<FakeLaunchctl>();
};

TEST_F(StartupCatalogue, ListsEachScopeInNameOrderWithWhatTheFileSays) {
    // Program names the executable and the first argument is dropped, which gives "/usr/bin/true
    // -v" and not "/usr/bin/true true -v".
    userAgent("b.plist", agent("com.example.b", "/usr/bin/true",
                               "<key>ProgramArguments</key><array><string>true</string><string>-v</string></array>"
                               "<key>RunAtLoad</key><true/>"));
    // Without Program, the whole argument list is the command. KeepAlive set to false counts as
    // not kept running.
    userAgent("B.plist", plist("<key>Label</key><string>com.example.upper</string>"
                               "<key>ProgramArguments</key><array><string>/bin/sh</string><string>-c</string>"
                               "<string>x</string></array><key>KeepAlive</key><false/>"));
    // The same content appears below in the system folder: here the item is left out, there it is
    // listed under its file name.
    userAgent("nolabel.plist", plist("<key>Program</key><string>/bin/true</string>"));
    userAgent("c.plist.bak", agent("com.example.backup", "/bin/true"));
    fs::create_directories(m_root / "home/Library/LaunchAgents/folder.plist");
    write("Library/LaunchAgents/nolabel.plist", plist("<key>Program</key><string>/bin/true</string>"));
    write("Library/LaunchAgents/broken.plist", "<plist><dict><key>Label</key>");
    write("Library/LaunchDaemons/com.example.d.plist",
          agent("com.example.d", "/nonexistent/daemon", "<key>KeepAlive</key><dict><key>SuccessfulExit</key><false/></dict>"));
    // The program path is a link to nothing. It must not count as missing, so the check has to
    // look at the link itself and not follow it.
    fs::create_symlink(m_root / "gone", m_root / "dangling");
    write("Library/LaunchDaemons/link.plist", agent("com.example.link", path("dangling")));
    write("Library/LaunchDaemons/bare.plist", agent("com.example.bare", "sleep"));

    // com.example.d is a daemon and is also given a running row below; neither may show up on its
    // item, because these answers describe the user's domain.
    m_launchctl->disabled = {"com.example.b", "com.example.d"};
    m_launchctl->listRows.push_back("42\t0\tcom.example.b");
    m_launchctl->listRows.push_back("-\t0\tcom.example.upper");
    m_launchctl->listRows.push_back("43\t0\tnolabel");
    m_launchctl->listRows.push_back("44\t0\tcom.example.d");

    const std::vector<StartupItem> items = startup().items();
    std::vector<std::string> order;
    // User items are compared by label and the others by path, because a damaged system file has
    // no label of its own.
    for (const StartupItem& item : items) order.push_back(item.scope == Scope::user ? item.label : item.path);
    // Folders come in the order user, system agents, daemons. Within one, names sort by character
    // code, so "B.plist" stands before "b.plist".
    EXPECT_EQ(order, (std::vector<std::string>{"com.example.upper", "com.example.b",
                                               path("Library/LaunchAgents/broken.plist"),
                                               path("Library/LaunchAgents/nolabel.plist"),
                                               path("Library/LaunchDaemons/bare.plist"),
                                               path("Library/LaunchDaemons/com.example.d.plist"),
                                               path("Library/LaunchDaemons/link.plist")}))
        << "user agents without a label, other names and folders are left out";
    // Stops here on a wrong count, as the checks below index up to 6.
    ASSERT_EQ(items.size(), 7u);

    // The five flags are, in order: runs at login, keeps running, program missing, disabled,
    // running.
    EXPECT_EQ(items[0], (StartupItem{path("home/Library/LaunchAgents/B.plist"), "com.example.upper", "/bin/sh -c x",
                                     Scope::user, false, false, false, false, false}));
    EXPECT_EQ(items[1], (StartupItem{path("home/Library/LaunchAgents/b.plist"), "com.example.b", "/usr/bin/true -v",
                                     Scope::user, true, false, false, true, true}));
    EXPECT_EQ(items[2], (StartupItem{path("Library/LaunchAgents/broken.plist"), "broken", "", Scope::systemAgent,
                                     false, false, false, false, false}))
        << "a damaged file reads as empty";
    EXPECT_EQ(items[3].label, "nolabel");
    EXPECT_TRUE(items[3].running) << "system agents show the user's listing";
    EXPECT_FALSE(items[4].programMissing) << "a bare program name is never missing";
    EXPECT_EQ(items[5], (StartupItem{path("Library/LaunchDaemons/com.example.d.plist"), "com.example.d",
                                     "/nonexistent/daemon", Scope::daemon, false, true, true, false, false}))
        << "daemons are never disabled or running here; KeepAlive as a dictionary keeps running";
    EXPECT_FALSE(items[6].programMissing) << "a link whose target is gone still exists";
}

TEST_F(StartupCatalogue, SystemItemWithoutLabelIsNamedAfterItsFile) {
    write("Library/LaunchAgents/com.example.x.plist", plist(""));
    // The name is nothing but a dot and letters, so it counts as a stem without extension and the
    // label stays ".plist".
    write("Library/LaunchAgents/.plist", plist(""));
    std::vector<std::string> labels;
    for (const StartupItem& item : startup().items()) labels.push_back(item.label);
    EXPECT_EQ(labels, (std::vector<std::string>{".plist", "com.example.x"}))
        << "the extension goes; a leading-dot name has none";
}

TEST_F(StartupCatalogue, FileThatIsNoPlainFileReadsAsEmptyWithoutBlocking) {
    // Opening a pipe that has no writer would block for good, so a reader that does not check the
    // file type first would hang this test.
    ASSERT_EQ(::mkfifo(path("Library/LaunchDaemons/fifo.plist").c_str(), 0644), 0);
    const std::vector<StartupItem> items = startup().items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].label, "fifo");
    EXPECT_EQ(items[0].program, "");
}

TEST_F(StartupCatalogue, LaunchctlThatFailsMeansNothingDisabledOrRunning) {
    userAgent("a.plist", agent("com.example.a", "/bin/true"));
    m_launchctl->disabled = {"com.example.a"};
    m_launchctl->listRows.push_back("42\t0\tcom.example.a");
    // Both queries return status 1 along with some text. The item must still be listed, with both
    // flags off, since its file is readable without launchctl.
    const Startup failing(path("home"), path("Library"),
                          [](const std::string&, const std::vector<std::string>&) { return RunResult{1, "x\t0\ty\n"}; });
    const std::vector<StartupItem> items = failing.items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_FALSE(items[0].disabled);
    EXPECT_FALSE(items[0].running);
}

TEST(StartupItemText, ExplanationPutsAMissingProgramFirst) {
    StartupItem item;
    EXPECT_EQ(item.explanation(), "Spouští se podle potřeby nebo v určený čas.");
    item.runsAtLogin = true;
    EXPECT_EQ(item.explanation(), "Spouští se po přihlášení.");
    // runsAtLogin is still set, so this also shows that keeping running takes precedence over
    // starting at login.
    item.keepsRunning = true;
    EXPECT_EQ(item.explanation(), "Systém ho drží stále spuštěný.");
    // The missing program is put in front of the usual sentence and does not replace it.
    item.programMissing = true;
    EXPECT_EQ(item.explanation(), "Program, který má spouštět, už neexistuje. Systém ho drží stále spuštěný.");
    EXPECT_EQ(title(Scope::user), "Tvoje");
    EXPECT_EQ(title(Scope::systemAgent), "Systémové (po přihlášení)");
    EXPECT_EQ(title(Scope::daemon), "Systémové (na pozadí)");
    EXPECT_EQ(StartupError::notAllowed().explanation(), "Tuhle položku nejde změnit.");
    EXPECT_EQ(StartupError::changed().explanation(), "Položka se mezitím změnila.");
    EXPECT_EQ(StartupError::failed("Bad request.").explanation(), "Bad request.");
    EXPECT_EQ(StartupError::failed("Bad request.").technicalDescription(), "failed(Bad request.)");
}

// One row of the table below: a label, its scope, whether it may be toggled, and the rule named on
// failure.
struct LabelCase { std::string label; Scope scope; bool toggles; const char* rule; };

TEST(StartupItemText, OnlyPlainUserLabelsOutsideAppleToggle) {
    // Cases come in pairs around each limit: 199 characters pass and 200 do not, "com.applesauce."
    // passes while "com.apple." fails even in other capitals. The last two repeat a good label in
    // the system scopes, so only the scope can refuse them.
    const LabelCase cases[] = {
        {"com.example.agent", Scope::user, true, "plain user label"},
        {std::string(199, 'a'), Scope::user, true, "199 characters"},
        {std::string(200, 'a'), Scope::user, false, "200 characters"},
        {"", Scope::user, false, "empty"},
        {"-com.example", Scope::user, false, "leading dash"},
        {"com.example agent", Scope::user, false, "blank"},
        {"com.example/agent", Scope::user, false, "slash"},
        {"com.exampl\xC3\xA9.agent", Scope::user, false, "letter outside ASCII"},
        {"Com.Apple.agent", Scope::user, false, "com.apple. in any case"},
        {"com.applesauce.agent", Scope::user, true, "com.apple without the dot"},
        {"com.example.agent", Scope::systemAgent, false, "system agent"},
        {"com.example.agent", Scope::daemon, false, "daemon"},
    };
    for (const LabelCase& c : cases) {
        StartupItem item;
        item.label = c.label;
        item.scope = c.scope;
        EXPECT_EQ(item.canToggle(), c.toggles) << c.rule;
    }
}

TEST_F(StartupCatalogue, DisablingSwitchesAndVerifies) {
    const std::string file = userAgent("a.plist", agent("com.example.a", "/bin/true"));
    const StartupItem item = only("com.example.a");
    // Forgets the listing that only() caused, so the calls below belong to the switch alone.
    m_launchctl->calls.clear();

    startup().set(item, false);

    const std::string target = "gui/" + uid() + "/com.example.a";
    const std::vector<std::string> reread[] = {{"print-disabled", "gui/" + uid()}, {"list"}};
    // Seven calls: two full listings before anything changes, then disable, bootout, and one more
    // look at the disabled list to confirm the result. disable comes before bootout, so the state
    // is recorded before the job is taken out.
    EXPECT_EQ(m_launchctl->calls, (Calls{reread[0], reread[1], reread[0], reread[1], {"disable", target},
                                         {"bootout", target}, reread[0]}));
    EXPECT_TRUE(only("com.example.a").disabled);
    // Switching changes launchd's state only; the plist must stay as it was, byte for byte.
    EXPECT_EQ(test::readWholeFile(file), agent("com.example.a", "/bin/true")) << "the file is never edited";
}

TEST_F(StartupCatalogue, EnablingBootstrapsTheFile) {
    const std::string file = userAgent("a.plist", agent("com.example.a", "/bin/true"));
    m_launchctl->disabled = {"com.example.a"};
    const StartupItem item = only("com.example.a");
    m_launchctl->calls.clear();

    startup().set(item, true);

    // Fatal, because the two checks below index into the calls. The first four are the same two
    // listings as when disabling.
    ASSERT_EQ(m_launchctl->calls.size(), 7u);
    EXPECT_EQ(m_launchctl->calls[4], (std::vector<std::string>{"enable", "gui/" + uid() + "/com.example.a"}));
    // bootstrap takes the domain and the file, unlike enable, which takes the domain and label. It
    // has to follow enable, since launchd does not load a disabled service.
    EXPECT_EQ(m_launchctl->calls[5], (std::vector<std::string>{"bootstrap", "gui/" + uid(), file}));
    EXPECT_FALSE(only("com.example.a").disabled);
}

TEST_F(StartupCatalogue, GuardsRefuseBeforeAnyLaunchctlCall) {
    userAgent("a.plist", agent("com.example.a", "/bin/true"));
    const StartupItem good = only("com.example.a");
    // Tries the switch and expects notAllowed with no call at all, not even a listing. The guards
    // must therefore decide from the item and the file system alone.
    auto expectRefused = [&](const StartupItem& item, const char* rule) {
        m_launchctl->calls.clear();
        try {
            startup().set(item, false);
            ADD_FAILURE() << rule << ": switched";
        } catch (const StartupError& error) {
            EXPECT_EQ(error, StartupError::notAllowed()) << rule;
        }
        EXPECT_EQ(m_launchctl->calls, Calls{}) << rule;
    };

    // Each case copies the good item and spoils one thing. The link points to the good file, so
    // what it leads to gives no reason to refuse.
    StartupItem link = good;
    link.path = path("home/Library/LaunchAgents/link.plist");
    fs::create_symlink(good.path, link.path);
    expectRefused(link, "a symbolic link");

    StartupItem folder = good;
    folder.path = path("home/Library/LaunchAgents/folder.plist");
    fs::create_directory(folder.path);
    expectRefused(folder, "a folder");

    StartupItem deeper = good;
    // A valid agent with the same label, but one level too deep: the file has to lie directly in
    // the agent folder.
    deeper.path = userAgent("sub/a.plist", agent("com.example.a", "/bin/true"));
    expectRefused(deeper, "a sub-folder of the agent folder");

    StartupItem apple = good;
    apple.label = "com.apple.a";
    expectRefused(apple, "an Apple label");

    StartupItem missing = good;
    missing.path = path("home/Library/LaunchAgents/missing.plist");
    expectRefused(missing, "no file");

    // Only root can give a file away, so other users skip this case. It changes the good file
    // itself and therefore belongs at the end.
    if (test::runningAsRoot()) {
        ASSERT_EQ(::chown(good.path.c_str(), 65534, 65534), 0);
        expectRefused(good, "another user's file");
    }
}

TEST_F(StartupCatalogue, FileThatNowSaysSomethingElseIsChanged) {
    const std::string file = userAgent("a.plist", agent("com.example.a", "/bin/true"));
    const StartupItem item = only("com.example.a");
    // First the label differs from the item, then only the program. The item was read before
    // either rewrite, so both must be noticed by reading the file again.
    for (const std::string& now : {agent("com.example.other", "/bin/true"), agent("com.example.a", "/bin/false")}) {
        write("home/Library/LaunchAgents/a.plist", now);
        m_launchctl->calls.clear();
        try {
            startup().set(item, false);
            ADD_FAILURE() << "switched";
        } catch (const StartupError& error) {
            EXPECT_EQ(error, StartupError::changed());
        }
        // The two calls are print-disabled and list; a successful switch makes seven.
        EXPECT_EQ(m_launchctl->calls.size(), 2u) << "one listing, nothing switched";
    }
}

// launchctl is addressed by label, so a label that also occurs in a system folder does not point
// to one item. The user's own file is fine here, and the refusal comes from the other folder.
TEST_F(StartupCatalogue, LabelSharedWithASystemFolderIsNotSwitched) {
    userAgent("a.plist", agent("com.example.a", "/bin/true"));
    write("Library/LaunchDaemons/com.example.a.plist", agent("com.example.a", "/bin/true"));
    EXPECT_THROW(
        {
            try {
                startup().set(only("com.example.a"), false);
            } catch (const StartupError& error) {
                // EXPECT_THROW checks only the type, so the value is compared here and the error
                // thrown on.
                EXPECT_EQ(error, StartupError::notAllowed());
                throw;
            }
        },
        StartupError);
    EXPECT_TRUE(m_launchctl->disabled.empty());
}

TEST_F(StartupCatalogue, LaunchctlRefusalCarriesItsMessageAndStopsThere) {
    userAgent("a.plist", agent("com.example.a", "/bin/true"));
    const StartupItem item = only("com.example.a");
    // Blanks around the message are trimmed, including the no-break space, the carriage return and
    // the Unicode line separator. An empty answer stays an empty message and still counts as a
    // failure.
    for (const auto& [answer, text] : {std::pair{RunResult{1, "Bad request.\n"}, "Bad request."},
                                       std::pair{RunResult{5, ""}, ""},
                                       std::pair{RunResult{1, "\u00A0 Bad request.\r\n\u2028"}, "Bad request."}}) {
        m_launchctl->switchAnswer = answer;
        m_launchctl->calls.clear();
        try {
            startup().set(item, true);
            ADD_FAILURE() << "switched";
        } catch (const StartupError& error) {
            EXPECT_EQ(error, StartupError::failed(text));
        }
        // Four calls for the two listings and one for enable.
        ASSERT_EQ(m_launchctl->calls.size(), 5u) << "no bootstrap after a refusal";
        EXPECT_EQ(m_launchctl->calls.back().front(), "enable");
    }
}

TEST_F(StartupCatalogue, ChangeLaunchdDidNotTakeFails) {
    userAgent("a.plist", agent("com.example.a", "/bin/true"));
    // disable answers 0 but the label never enters the disabled set, so the final print-disabled
    // exposes it. Trusting the exit status alone would report success.
    m_launchctl->launchdAccepts = false;
    try {
        startup().set(only("com.example.a"), false);
        ADD_FAILURE() << "reported as switched";
    } catch (const StartupError& error) {
        EXPECT_EQ(error, StartupError::failed("Systém změnu nepřijal."));
    }
}

// The same switch through the real runner and a script that plays launchctl,
// keeping launchd's disabled list in a file.
TEST_F(StartupCatalogue, SwitchesThroughTheRealRunner) {
    userAgent("a.plist", agent("com.example.a", "/bin/true"));
    const std::string state = write("state/disabled", "");
    const std::string script = write("bin/launchctl",
        "#!/bin/sh\n"
        "state='" + state + "'\n"
        "case \"$1\" in\n"
        "print-disabled) echo 'disabled services = {'; while read -r l; do printf '\\t\"%s\" => disabled\\n' \"$l\"; "
        "done < \"$state\"; echo '}' ;;\n"
        "list) printf 'PID\\tStatus\\tLabel\\n' ;;\n"
        "disable) echo \"${2##*/}\" >> \"$state\" ;;\n"
        "enable) grep -vx \"${2##*/}\" \"$state\" > \"$state.new\"; mv \"$state.new\" \"$state\" ;;\n"
        "bootstrap|bootout) exit 0 ;;\n"
        "*) echo \"Unrecognized subcommand: $1\" >&2; exit 64 ;;\n"
        "esac\n");
    // The runner starts the script as a program, which needs the execute bit.
    ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
    const Startup scripted(path("home"), path("Library"),
                           [script](const std::string& executable, const std::vector<std::string>& arguments) {
                               // Startup must still ask for the real path; only here is the script
                               // put in its place.
                               EXPECT_EQ(executable, "/bin/launchctl");
                               return systemRunner(script, arguments);
                           });
    ASSERT_EQ(scripted.items().size(), 1u);
    scripted.set(scripted.items()[0], false);
    EXPECT_TRUE(scripted.items()[0].disabled);
    // Exactly one line shows that disable ran once and got the right target.
    EXPECT_EQ(test::readWholeFile(state), "com.example.a\n");
    scripted.set(scripted.items()[0], true);
    EXPECT_FALSE(scripted.items()[0].disabled);
}

// Where the system has no launchctl, ours carries the whole switch: the
// agent's script runs after switching on and is ended by switching off, and
// the catalogue shows each state.
TEST_F(StartupCatalogue, SwitchesThroughOurLaunchctl) {
    if (fs::exists("/bin/launchctl")) GTEST_SKIP() << "this system has a launchctl of its own";
    // read is built into the shell and opening the pipe waits for a writer that never comes, so
    // the agent stays alive as a single process. A sleep would add a child and make the count
    // below less clear.
    const std::string program = write("bin/agent.sh", "#!/bin/sh\nread line < \"$0.wait\"\n");
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    // The script finds the pipe as its own path plus ".wait". Without it the redirection would
    // fail and the agent would end at once.
    ASSERT_EQ(::mkfifo((program + ".wait").c_str(), 0600), 0) << "the script waits on it and never forks";
    // RunAtLoad makes loading the agent start it, which the process count after switching on
    // relies on.
    userAgent("a.plist", agent("com.example.a", program, "<key>RunAtLoad</key><true/>"));
    const Startup ours(path("home"), path("Library"), withLaunchctlStandIn(systemRunner, {path("home"), m_root.string()}));
    // Looks for the program run by this user with the job's label in its environment, so an
    // unrelated run of the same script would not count. The identity is dereferenced unchecked,
    // which holds while the script file exists.
    const auto agentProcesses = [&] { return processesRunning(*programIdentity(program), "XPC_SERVICE_NAME=com.example.a", ::getuid()); };

    ASSERT_EQ(ours.items().size(), 1u);
    EXPECT_FALSE(ours.items()[0].running);
    // The item was never disabled, only not loaded: switching on has to start it all the same.
    ours.set(ours.items()[0], true);
    ASSERT_EQ(agentProcesses().size(), 1u) << "switching on starts the agent";
    EXPECT_TRUE(ours.items()[0].running);
    EXPECT_FALSE(ours.items()[0].disabled);

    // The items are read again before each switch, so set gets the current state and not an old
    // copy.
    ours.set(ours.items()[0], false);
    EXPECT_TRUE(agentProcesses().empty()) << "switching off ends it";
    EXPECT_TRUE(ours.items()[0].disabled);
    EXPECT_FALSE(ours.items()[0].running);

    // Unlike the first time, the label is now on the disabled list, so this start works only if
    // enabling clears it.
    ours.set(ours.items()[0], true);
    EXPECT_TRUE(ours.items()[0].running);
    // Ends the agent started just above; waiting on a pipe nobody writes to, it would otherwise
    // outlive the test.
    endJobProcesses({{*programIdentity(program), "XPC_SERVICE_NAME=com.example.a"}}, ::getuid(), std::chrono::milliseconds(0));
}

} // namespace
} // namespace velmora
