/*
 * Starts copies of sleep from a fake application bundle and checks how its processes are listed,
 * told apart and signalled. The fixture plants four programs and an Info.plist naming one of them;
 * a test starts the ones it needs through m_children and compares pairs of process id and path.
 * What processes() finds is then handed to terminateHelpers, which uses the bundle's Info.plist to
 * decide whom to spare.
 */
#include "Apps/AppProcess.h"
#include "Support/ThrowawayTree.h"
#include "VelmoraCore/System/ChildProcesses.h"

#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Identifiers may wrap around between two starts, so compare in one order.
std::vector<AppProcess> byPid(std::vector<AppProcess> list) {
    std::ranges::sort(list, {}, &AppProcess::pid);
    return list;
}

// A fake application: copies of /bin/sleep as its main program, a second
// program in Contents/MacOS, and helpers elsewhere in the bundle.
class AppBundle : public test::ThrowawayTree {
protected:
    void SetUp() override {
        ThrowawayTree::SetUp();
        m_bundle = path("Apps/Velmora Test.app");
        m_main = test::ChildProcesses::copySleep(m_bundle + "/Contents/MacOS/Velmora Test");
        m_second = test::ChildProcesses::copySleep(m_bundle + "/Contents/MacOS/Updater");
        m_helper = test::ChildProcesses::copySleep(m_bundle + "/Contents/Helpers/Helper");
        m_loginItem = test::ChildProcesses::copySleep(m_bundle + "/Contents/Library/LoginItems/Agent");
        // The name equals m_main's file name, which makes that program the main one and leaves the
        // other three open to termination.
        writeInfoPlist("Velmora Test");
    }

    void writeInfoPlist(const std::string& executable) {
        write("Apps/Velmora Test.app/Contents/Info.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
              "<key>CFBundleIdentifier</key><string>com.example.velmoratest</string>"
              "<key>CFBundleExecutable</key><string>" + executable + "</string></dict></plist>\n");
    }

    // Pairs the new process id with the path it was started by, the same text processes() is
    // expected to report.
    AppProcess start(const std::string& program) { return {m_children.start(program), program}; }

    std::string m_bundle, m_main, m_second, m_helper, m_loginItem;
    test::ChildProcesses m_children;
};

TEST_F(AppBundle, ListsTheUsersProcessesInsideTheBundle) {
    fs::create_directories(m_root / "Apps/Other.app/Contents/MacOS");
    const AppProcess main = start(m_main);
    const AppProcess helper = start(m_helper);
    const AppProcess outside = start(test::ChildProcesses::copySleep(m_root / "Apps/Other.app/Contents/MacOS/Other"));

    const std::vector<AppProcess> found = byPid(processes(m_bundle));
    EXPECT_EQ(found, byPid({main, helper}));
    EXPECT_EQ(main.name(), "Velmora Test");

    fs::create_directory_symlink(m_root / "Apps", m_root / "Linked");
    // Equal to the earlier result, so the reported paths do not take on the spelling of the folder
    // passed in.
    EXPECT_EQ(byPid(processes(path("Linked/Velmora Test.app"))), found) << "through a symbolic link";
    EXPECT_EQ(byPid(processes(path("Apps/VELMORA TEST.APP"))), found) << "in other letter case";
    EXPECT_EQ(processes(m_main), std::vector<AppProcess>{main}) << "the folder may be the executable itself";
    // Apps/Velmora is a text prefix of the bundle's path but not a whole folder name, so a plain
    // string comparison would match here.
    EXPECT_EQ(processes(path("Apps/Velmora")), std::vector<AppProcess>{}) << "whole components only";
    EXPECT_EQ(byPid(processes(path("Apps"))), byPid({main, helper, outside}));
}

TEST_F(AppBundle, AnotherUsersProcessIsNeitherListedNorSignalled) {
    if (!test::runningAsRoot()) GTEST_SKIP() << "starting a process as another user needs root";
    // The throw-away folder is private to root; the other user must reach the program.
    fs::permissions(m_root, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    const pid_t foreign = m_children.start(m_helper, 65534);
    ASSERT_GT(foreign, 0);

    EXPECT_EQ(processes(m_bundle), std::vector<AppProcess>{});
    // The entry is made by hand because processes() leaves it out. Root may signal any user's
    // process, so terminateHelpers has to spare this one by its own check.
    terminateHelpers({{foreign, m_helper}}, m_bundle);
    EXPECT_TRUE(m_children.running(foreign));
}

struct MainCase { const char* program; bool main; const char* rule; };

TEST_F(AppBundle, MainProgramIsTheBundleExecutable) {
    // No program is started here: the answer depends on the path and the Info.plist, so one
    // process id serves all cases.
    const MainCase cases[] = {
        {"Contents/MacOS/Velmora Test", true, "CFBundleExecutable in Contents/MacOS"},
        {"Contents/MacOS/VELMORA TEST", true, "name compared without letter case"},
        {"Contents/MacOS/Updater", false, "another program in Contents/MacOS"},
        {"Contents/Helpers/Helper", false, "a helper"},
        {"Contents/Library/LoginItems/Agent", false, "a login item"},
        {"Contents/MacOS/Sub/Velmora Test", false, "below Contents/MacOS"},
    };
    for (const MainCase& c : cases)
        EXPECT_EQ(isMainProgram({1234, m_bundle + "/" + c.program}, m_bundle), c.main) << c.rule;
    // The file name is right but the bundle is another, so the name alone does not decide.
    EXPECT_FALSE(isMainProgram({1234, path("Apps/Other.app/Contents/MacOS/Velmora Test")}, m_bundle));
    EXPECT_TRUE(isMainProgram({1234, m_main}, path("Apps/velmora test.app"))) << "bundle in other letter case";

    // The first text is cut-off XML, the second an array where a dictionary belongs. Neither names
    // an executable, so Updater, which was no main program in the table above, now counts as one.
    for (const std::string& unreadable : {std::string("<plist><dict>"), std::string("<plist><array/></plist>")}) {
        write("Apps/Velmora Test.app/Contents/Info.plist", unreadable);
        EXPECT_TRUE(isMainProgram({1234, m_second}, m_bundle)) << "any program in Contents/MacOS: " << unreadable;
        EXPECT_FALSE(isMainProgram({1234, m_helper}, m_bundle));
    }
}

TEST_F(AppBundle, TerminatesHelpersAndSparesTheMainProgram) {
    const AppProcess main = start(m_main);
    const AppProcess second = start(m_second);
    const AppProcess helper = start(m_helper);
    const AppProcess loginItem = start(m_loginItem);
    // Pairs the live helper's id with a path it does not run, as when an id has passed to another
    // program since the listing.
    const AppProcess stale{helper.pid, m_bundle + "/Contents/Helpers/Renamed"};

    terminateHelpers({stale}, m_bundle);
    EXPECT_TRUE(m_children.running(helper.pid)) << "a listed path that no longer matches";

    terminateHelpers(processes(m_bundle), m_bundle);
    // Besides checking the signal, these waits make the final listing dependable: by then the
    // three helpers have ended.
    EXPECT_EQ(m_children.waitForEnd(second.pid), SIGTERM);
    EXPECT_EQ(m_children.waitForEnd(helper.pid), SIGTERM);
    EXPECT_EQ(m_children.waitForEnd(loginItem.pid), SIGTERM);
    EXPECT_TRUE(m_children.running(main.pid));
    EXPECT_EQ(processes(m_bundle), std::vector<AppProcess>{main});
}

TEST_F(AppBundle, WithoutInfoPlistEveryProgramInMacOsIsSpared) {
    fs::remove(m_bundle + "/Contents/Info.plist");
    const AppProcess main = start(m_main);
    const AppProcess second = start(m_second);
    const AppProcess helper = start(m_helper);

    // With no executable name to go by, a program directly in Contents/MacOS is spared: Updater
    // survives here, though it was ended in the test above.
    terminateHelpers(processes(m_bundle), m_bundle);
    EXPECT_EQ(m_children.waitForEnd(helper.pid), SIGTERM);
    EXPECT_TRUE(m_children.running(main.pid));
    EXPECT_TRUE(m_children.running(second.pid));
}

TEST_F(AppBundle, ApplicationUpdatedWhileRunningKeepsItsMainProgram) {
    const AppProcess main = start(m_main);
    const AppProcess helper = start(m_helper);
    // The update replaces both executables by renaming new copies over them.
    for (const std::string& program : {m_main, m_helper}) {
        test::ChildProcesses::copySleep(program + ".new");
        // Renaming swaps the directory entry while the running processes keep the old file, so the
        // file now at their path is no longer the one they run. They must still be listed under
        // that path.
        fs::rename(program + ".new", program);
    }

    const std::vector<AppProcess> found = byPid(processes(m_bundle));
    // Stops the test on a wrong list, because found is what terminateHelpers gets next.
    ASSERT_EQ(found, byPid({main, helper}));
    EXPECT_TRUE(isMainProgram(main, m_bundle));

    terminateHelpers(found, m_bundle);
    EXPECT_EQ(m_children.waitForEnd(helper.pid), SIGTERM);
    EXPECT_TRUE(m_children.running(main.pid));
}

} // namespace
} // namespace velmora
