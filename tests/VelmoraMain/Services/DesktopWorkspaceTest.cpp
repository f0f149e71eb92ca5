// The desktop workspace: which processes are running applications, their
// names and identifiers, ending one only while it still runs the same
// program, bundle icons, the macOS addresses it leaves alone, and the
// folder it opens for a path that is not there.
#include "Services/DesktopWorkspace.h"
#include "Support/ThrowawayTree.h"

#include <QDesktopServices>
#include <QImage>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// An empty bundle means that the path is not the main executable of any bundle. The rule also
// serves as the test's name, so it may hold only letters and digits, or underscores.
struct BundleCase {
    const char* rule;
    const char* executable;
    std::optional<std::string> bundle;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BundleCase.
void PrintTo(const BundleCase& c, std::ostream* os) { *os << c.rule; }

class MainExecutables : public ::testing::TestWithParam<BundleCase> {};

TEST_P(MainExecutables, LieDirectlyInTheBundlesMacOSFolder) {
    EXPECT_EQ(bundleOfMainExecutable(GetParam().executable), GetParam().bundle);
}

// A path counts only as a named .app folder followed by Contents/MacOS and one non-empty file
// name. "/A/X.app/Contents/MacOS/bin/helper" fails for its extra folder, "/A/.app/…" for having no
// name before the ending, and a path that stops after "MacOS/" for having no file.
INSTANTIATE_TEST_SUITE_P(
    Paths, MainExecutables,
    ::testing::Values(BundleCase{"mainProgram", "/Applications/Mail.app/Contents/MacOS/Mail", "/Applications/Mail.app"},
                      BundleCase{"nameWithBlank", "/A/Dva Tři.app/Contents/MacOS/x", "/A/Dva Tři.app"},
                      BundleCase{"deeperHelper", "/A/X.app/Contents/MacOS/bin/helper", std::nullopt},
                      BundleCase{"nestedFramework", "/A/X.app/Contents/Frameworks/Y.framework/Y", std::nullopt},
                      BundleCase{"notABundle", "/usr/bin/sleep", std::nullopt},
                      BundleCase{"folderNamedDotApp", "/A/.app/Contents/MacOS/x", std::nullopt},
                      BundleCase{"emptyName", "/A/X.app/Contents/MacOS/", std::nullopt}),
    [](const auto& info) { return std::string(info.param.rule); });

TEST(MacOnlyAddresses, AreSystemSettingsAndAppStorePages) {
    EXPECT_TRUE(isMacOnlyUrl(QUrl("x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles")));
    EXPECT_TRUE(isMacOnlyUrl(QUrl("macappstore://apps.apple.com/app/id123")));
    EXPECT_FALSE(isMacOnlyUrl(QUrl("https://sorvanto.example/")));
}

class Bundles : public test::ThrowawayTree {
protected:
    // A bundle whose main executable is a copy of sleep(1).
    std::string bundle(const std::string& name, const std::string& info) {
        // The name serves for both the folder and the executable, while info goes into the plist's
        // dict as raw XML.
        const std::string app = path(name + ".app");
        fs::create_directories(app + "/Contents/MacOS");
        write(name + ".app/Contents/Info.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + info + "</dict></plist>\n");
        // The copy keeps the permissions of the original, so it can be run. copy_file() throws if
        // the target exists, so a test may use each name once.
        fs::copy_file("/bin/sleep", app + "/Contents/MacOS/" + name);
        return app;
    }
};

TEST_F(Bundles, ARunningApplicationIsListedAndEndedOnlyWhileItRunsTheSameProgram) {
    const std::string app = bundle("Výpočty", "<key>CFBundleIdentifier</key><string>com.example.vypocty</string>"
                                              "<key>CFBundleExecutable</key><string>Výpočty</string>");
    const std::string executable = app + "/Contents/MacOS/Výpočty";
    // The executable's path is built before the fork, so the child has nothing left to do but
    // replace itself. If that fails, _exit() ends it without running the test program's own
    // cleanup.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::execl(executable.c_str(), "Výpočty", "30", nullptr);
        ::_exit(127);
    }

    DesktopWorkspace workspace;
    std::optional<RunningApplication> found;
    // Up to 200 tries with pauses of 10 ms, about two seconds. Until exec takes effect the child
    // still runs the test program, so the pid alone is not enough and the executable must match
    // too.
    for (int attempt = 0; attempt < 200 && !found; ++attempt) {
        for (const RunningApplication& running : workspace.runningApplications())
            if (running.pid == child && running.executable == executable) found = running;
        if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(found) << "the child never showed as a running application";
    EXPECT_EQ(found->name, "Výpočty");
    EXPECT_EQ(found->bundlePath, app);
    EXPECT_EQ(found->bundleIdentifier, "com.example.vypocty");

    // The pid is right but the program is not, so the call must refuse. The child is still there
    // for the matching call that follows.
    EXPECT_FALSE(workspace.terminate(child, "/usr/bin/sleep")) << "another program is never signalled";
    EXPECT_TRUE(workspace.terminate(child, executable));
    int status = 0;
    // Collects the child so that no zombie remains, and yields the status that shows whether
    // SIGTERM ended it or its 30 seconds ran out.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
}

TEST_F(Bundles, IconsComeFromTheBundlesIcnsElseAGenericIcon) {
    // The plist names the icon without an ending, while the file is Obraz.icns, so the lookup has
    // to add the ending.
    const std::string app = bundle("Obraz", "<key>CFBundleIconFile</key><string>Obraz</string>");
    fs::create_directories(app + "/Contents/Resources");
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QImageWriter writer(QString::fromStdString(app + "/Contents/Resources/Obraz.icns"), "icns");
    if (!writer.canWrite()) GTEST_SKIP() << "Qt's image plugins cannot write .icns here";
    ASSERT_TRUE(writer.write(image));

    DesktopWorkspace workspace;
    const QIcon icon = workspace.icon(app);
    ASSERT_FALSE(icon.isNull());
    // The middle pixel of the 64 by 64 image is compared, well away from the edges.
    EXPECT_EQ(icon.pixmap(64, 64).toImage().pixelColor(32, 32), QColor(Qt::red));

    // This bundle has no icon entry. The generic icon is checked by its theme name, since its
    // pixels would depend on the installed theme.
    const std::string plain = bundle("Prosté", "");
    const QIcon generic = workspace.icon(plain);
    EXPECT_EQ(generic.name(), QStringLiteral("application-x-executable"));
}

// Takes the file addresses the desktop would open.
class OpenedFiles : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> urls;
public slots:
    // Qt calls this slot by the name given to setUrlHandler(), so the name and the QUrl parameter
    // must stay as they are.
    void open(const QUrl& url) { urls.push_back(url); }
};

class FoldersToOpen : public test::ThrowawayTree {};

TEST_F(FoldersToOpen, AMissingFolderOpensTheNearestOneAboveIt) {
    // Only Library is created, so LaunchAgents below it is the missing folder.
    fs::create_directories(m_root / "home/Library");
    OpenedFiles opened;
    // The handler applies to the whole process. It must be removed again before the opened object
    // goes, or later file addresses would be sent to a destroyed receiver.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
    DesktopWorkspace workspace;
    EXPECT_TRUE(workspace.openFolder(path("home/Library/LaunchAgents"))) << "the desktop took it";
    EXPECT_TRUE(workspace.openFolder(path("home/Library")));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    const QUrl library = QUrl::fromLocalFile(QString::fromStdString(path("home/Library")));
    // Library appears twice: once in place of the missing LaunchAgents, once for itself.
    EXPECT_EQ(opened.urls, (std::vector<QUrl>{library, library}));
}

} // namespace
} // namespace velmora

#include "DesktopWorkspaceTest.moc"
