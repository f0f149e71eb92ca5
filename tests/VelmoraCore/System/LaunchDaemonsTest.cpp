/*
 * Tests reading launchd's disabled list and switching daemons through the system store. Most
 * switching tests use a sandbox folder tree and the fake launchctl, whose recorded calls show what
 * the store ran and in which order. A switch goes through checks on the plist, then the launchctl
 * verbs, then a fresh listing that must confirm the change. The tests make each stage fail in turn
 * and look at the error text and the calls made so far.
 */
#include "Platform/LaunchctlStandIn.h"
#include "System/LaunchDaemons.h"
#include "System/SystemError.h"
#include "System/SystemStore.h"

#include "VelmoraCore/System/FakeLaunchctl.h"
#include "VelmoraCore/System/SystemSandbox.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace velmora {
namespace {

using test::FakeLaunchctl;
using test::SystemSandbox;
namespace fs = std::filesystem;
using Calls = std::vector<std::vector<std::string>>;

// A line counts when its value is "disabled" or "true". The line with two arrows and the one with
// none are skipped, and the blanks inside the quotes of the padded label are trimmed away.
TEST(DisabledSystemLabels, ReadsOnlyDisabledLines) {
    const std::string output =
        "disabled services = {\n"
        "\t\"com.example.off\" => disabled\n"
        "\t\"com.example.on\" => enabled\n"
        "\t\"com.example.old\" => true\n"
        "\t\"com.example.oldon\" => false\n"
        "\n"
        "\tcom.example.noarrow disabled\n"
        "\t\"a\" => \"b\" => disabled\n"
        "  \"  com.example.padded \" => disabled\n"
        "}\n";
    Calls calls;
    const ProcessRunner run = [&](const std::string& executable, const std::vector<std::string>& arguments) {
        calls.push_back(arguments);
        // Puts the program in front of its arguments, so one comparison covers the whole command.
        calls.back().insert(calls.back().begin(), executable);
        return RunResult{0, output};
    };
    EXPECT_EQ(disabledSystemLabels(run),
              (std::set<std::string>{"com.example.off", "com.example.old", "com.example.padded"}));
    EXPECT_EQ(calls, (Calls{{"/bin/launchctl", "print-disabled", "system"}}));

    // The output is the same good listing as above, so the empty result can come only from the
    // exit status of 1.
    const ProcessRunner failing = [&](const std::string&, const std::vector<std::string>&) {
        return RunResult{1, output};
    };
    EXPECT_TRUE(disabledSystemLabels(failing).empty());
}

class SetDaemon : public SystemSandbox {
protected:
    // Builds the store on first use and then keeps it, so all calls in a test share one store. The
    // clock it gets returns a fixed date.
    SystemStore& store() {
        if (!m_store)
            m_store = std::make_unique<SystemStore>(root(), ::getuid(), m_launchctl.runner(), [] { return Date{}; });
        return *m_store;
    }
    // Turns the outcome into text that one EXPECT_EQ can compare. Exceptions other than
    // SystemError pass through and fail the test.
    std::string failureOf(const std::string& plistPath, bool enabled) {
        try {
            store().setDaemon(plistPath, enabled);
        } catch (const SystemError& error) {
            return error.technicalDescription();
        }
        return "no error";
    }

    // Declared before the store so that it is destroyed after it; the store's runner points back
    // into this object.
    FakeLaunchctl m_launchctl;
    std::unique_ptr<SystemStore> m_store;
};

TEST_F(SetDaemon, DisablesAndEnablesThroughLaunchd) {
    const std::string plist = daemon("com.example.d.plist", "com.example.d");
    // Sets the mode outright, because a plist that its group or others may write is refused.
    ASSERT_EQ(::chmod(plist.c_str(), 0644), 0);
    EXPECT_EQ(failureOf(plist, false), "no error");
    // The label is disabled before the job is booted out, and the listing comes last because it
    // has to show the result of the switch.
    EXPECT_EQ(m_launchctl.calls, (Calls{{"disable", "system/com.example.d"},
                                        {"bootout", "system/com.example.d"},
                                        {"print-disabled", "system"}}));
    m_launchctl.calls.clear();
    EXPECT_EQ(failureOf(plist, true), "no error");
    // enable must precede bootstrap, since launchd will not load a service that is still disabled.
    // bootstrap takes the domain and the plist's path, not the label.
    EXPECT_EQ(m_launchctl.calls, (Calls{{"enable", "system/com.example.d"},
                                        {"bootstrap", "system", plist},
                                        {"print-disabled", "system"}}));
    EXPECT_TRUE(store().log().records().empty()) << "switching journals nothing";
}

// Where the system has no launchctl, the helper's runner reaches ours: the
// switch is taken, and the app's reading of the system domain shows it.
TEST_F(SetDaemon, SwitchesThroughOurLaunchctl) {
    if (::getuid() != 0) GTEST_SKIP() << "the system domain is switched as root";
    if (fs::exists(std::string(kLaunchctl))) GTEST_SKIP() << "this system has a launchctl of its own";
    const std::string plist = daemon("com.example.d.plist", "com.example.d");
    ASSERT_EQ(::chmod(plist.c_str(), 0644), 0);
    const ProcessRunner ours = withLaunchctlStandIn(systemRunner, {{}, root()});
    SystemStore helperStore(root(), 0, ours, [] { return Date{}; });

    helperStore.setDaemon(plist, false);
    // Reads back through the same runner that made the switch, so both sides see the same state.
    EXPECT_EQ(disabledSystemLabels(ours), std::set<std::string>{"com.example.d"});
    helperStore.setDaemon(plist, true);
    EXPECT_TRUE(disabledSystemLabels(ours).empty());
}

TEST_F(SetDaemon, ChangeLaunchdDoesNotShowIsRejected) {
    const std::string plist = daemon("com.example.d.plist", "com.example.d");
    // The fake still reports success but leaves its set alone, so only the listing can reveal that
    // nothing changed.
    m_launchctl.obeys = false;
    EXPECT_EQ(failureOf(plist, false), "rejected");
    // Without this entry the label would be missing from the list, which already looks like an
    // enabled daemon, and the ignored enable would go unnoticed.
    m_launchctl.disabled.insert("com.example.d");
    EXPECT_EQ(failureOf(plist, true), "rejected");
    m_launchctl.obeys = true;
    // The fake now obeys and holds the label as disabled, but the listing ends with status 113, so
    // the store cannot see it.
    m_launchctl.listingFails = true;
    EXPECT_EQ(failureOf(plist, false), "rejected") << "an unreadable list confirms nothing";
}

TEST_F(SetDaemon, FailedSwitchReportsTheToolsOutput) {
    const std::string plist = daemon("com.example.d.plist", "com.example.d");
    m_launchctl.switchResult = {5, "Could not find service \"com.example.d\" in domain for system\n"};
    // The tool's output goes into the description as it is, with its inner quotes and final
    // newline.
    EXPECT_EQ(failureOf(plist, false), "system(\"Could not find service \"com.example.d\" in domain for system\n\")");
    EXPECT_EQ(m_launchctl.calls, (Calls{{"disable", "system/com.example.d"}})) << "nothing after a failed switch";
}

TEST_F(SetDaemon, RefusesWhatIsNotAUniqueSafeDaemon) {
    const std::string agent = plist("Library/LaunchAgents", "com.example.a.plist", "com.example.a");
    EXPECT_EQ(failureOf(agent, false), "notAllowed") << "agents are not switchable";
    // The label is an ordinary one, so the refusal comes from the file's com.apple. name.
    EXPECT_EQ(failureOf(daemon("com.apple.x.plist", "com.example.x"), false), "notAllowed") << "guard refuses";
    EXPECT_EQ(failureOf(path("Library/LaunchDaemons/com.example.gone.plist"), false), "notAllowed");

    const std::string shadowed = daemon("com.example.s.plist", "com.example.s");
    plist("System/Library/LaunchDaemons", "com.example.s.plist", "com.example.s");
    EXPECT_EQ(failureOf(shadowed, false), "notAllowed") << "label also in the system's folder";
    const std::string twice = daemon("com.example.t.plist", "com.example.t");
    daemon("com.example.t-copy.plist", "com.example.t");
    EXPECT_EQ(failureOf(twice, false), "notAllowed") << "label twice in /Library/LaunchDaemons";
    // U+212A decomposes canonically to a plain K, so the two labels are equal as text though their
    // bytes differ. The file names differ too, which leaves the label as the only link.
    const std::string kelvin = daemon("com.example.k.plist", "com.example.K");
    plist("System/Library/LaunchDaemons", "com.example.kelvin.plist", "com.example.\u212A");
    EXPECT_EQ(failureOf(kelvin, false), "notAllowed") << "a canonically equal label (KELVIN SIGN) is the same label";

    const std::string writable = daemon("com.example.w.plist", "com.example.w");
    // 0664 sets the write bit for the group and 0646 the one for others, so each bit is tested
    // alone.
    ASSERT_EQ(::chmod(writable.c_str(), 0664), 0);
    EXPECT_EQ(failureOf(writable, false), "notAllowed") << "group may write";
    ASSERT_EQ(::chmod(writable.c_str(), 0646), 0);
    EXPECT_EQ(failureOf(writable, false), "notAllowed") << "others may write";
    // All refusals above came before any launchctl call, even a listing.
    EXPECT_TRUE(m_launchctl.calls.empty());

    // Only root can give a file to another user, so this case is left out for other users.
    if (test::runningAsRoot()) {
        const std::string foreign = daemon("com.example.f.plist", "com.example.f");
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
        EXPECT_EQ(failureOf(foreign, false), "notAllowed") << "owned by another user";
    }
}

TEST_F(SetDaemon, DaemonPlistsCoversBothFoldersInOrder) {
    daemon("com.example.a.plist", "com.example.a");
    // Five files are written but three labels are expected: the upper-case .PLIST file and the
    // damaged one add nothing, which leaves com.example.a twice and com.example.z once.
    write("Library/LaunchDaemons/com.example.b.PLIST", test::plistText("Label", "com.example.b"));
    write("Library/LaunchDaemons/com.example.c.plist", "damaged");
    plist("System/Library/LaunchDaemons", "com.example.a.plist", "com.example.a");
    plist("System/Library/LaunchDaemons", "com.example.z.plist", "com.example.z");
    const std::vector<std::string> labels = store().daemonPlists();
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[0], "com.example.a");
    // Duplicates have to survive here, since a label found twice is what makes a daemon ambiguous
    // to switch.
    EXPECT_EQ(std::ranges::count(labels, "com.example.a"), 2) << "duplicates kept";
    EXPECT_EQ(std::ranges::count(labels, "com.example.z"), 1);
}

} // namespace
} // namespace velmora
