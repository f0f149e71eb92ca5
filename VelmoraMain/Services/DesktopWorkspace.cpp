/*
 * Carries out requests to the desktop and reads application bundles and the process table, keeping
 * no state between calls. The bundle path links the parts: runningApplications() derives it from a
 * process's executable, and the bundle's Info.plist then supplies the name, the identifier, the
 * icon file and the program to start. A plist value that becomes part of a path is used only if it
 * is not empty and has no slash.
 */
#include "Services/DesktopWorkspace.h"

#include "Apps/AppProcess.h"
#include "Apps/InfoPlist.h"
#include "Platform/CurrentUser.h"
#include "Platform/ProcessDetails.h"
#include "Platform/ProcessTable.h"
#include "Support/PathText.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QProcess>

#include <csignal>

namespace velmora {
namespace {

constexpr std::string_view kAppSuffix = ".app";
constexpr std::string_view kMainFolder = "/Contents/MacOS/";

QString qtPath(const std::string& path) { return QString::fromStdString(path); }

void openFolderOf(const std::string& path) {
    // Works on the path's text, so the item need not exist: "/a/b.txt" opens "/a".
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(qtPath(path)).absolutePath()));
}

// Prefers the display name, then the bundle name, and skips empty values. The fallback cuts the
// suffix off the folder name, "/A/X.app" giving "X", and needs a path that ends in ".app", or the
// subtraction would cut the wrong characters or wrap around.
std::string bundleName(const std::string& bundlePath, const std::optional<PlistDictionary>& info) {
    if (info) {
        if (auto name = textValue(*info, "CFBundleDisplayName"); name && !name->empty()) return *name;
        if (auto name = textValue(*info, "CFBundleName"); name && !name->empty()) return *name;
    }
    std::string file = bundlePath.substr(bundlePath.rfind('/') + 1);
    return file.substr(0, file.size() - kAppSuffix.size());
}

} // namespace

bool isMacOnlyUrl(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QStringLiteral("x-apple.systempreferences") || scheme == QStringLiteral("macappstore");
}

std::optional<std::string> bundleOfMainExecutable(const std::string& executable) {
    // The last match counts, so a program in a bundle nested inside another one yields the inner
    // bundle. For "/A/X.app/Contents/MacOS/X" the match is at 8, which leaves "/A/X.app" in front
    // and "X" behind.
    const std::size_t main = executable.rfind(kMainFolder);
    if (main == std::string::npos || main < kAppSuffix.size() + 1) return std::nullopt;
    // The executable itself, directly in Contents/MacOS.
    const std::string name = executable.substr(main + kMainFolder.size());
    // A remaining slash means a deeper folder: "sub/X" is no main executable.
    if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
    std::string bundle = executable.substr(0, main);
    // A folder called just ".app" has no name in front of the suffix and is refused.
    if (!bundle.ends_with(kAppSuffix) || bundle.ends_with("/" + std::string(kAppSuffix))) return std::nullopt;
    return bundle;
}

void DesktopWorkspace::reveal(const std::string& path) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return openFolderOf(path);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(qtPath(path)).toString()} << QString();
    // Asked without waiting: a file manager that is slow to start must not hold the window.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    // The answer comes after reveal() has returned, so the path is captured by value. The watcher
    // has no parent and has to delete itself once it is finished.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [path](QDBusPendingCallWatcher* done) {
        if (done->isError()) openFolderOf(path);
        done->deleteLater();
    });
}

void DesktopWorkspace::openUrl(const QUrl& url) {
    if (isMacOnlyUrl(url)) return;
    QDesktopServices::openUrl(url);
}

// Opens the nearest existing folder: if only "/a" exists, "/a/b/c" is shortened to "/a/b" and then
// to "/a". A path to a file ends at its parent.
bool DesktopWorkspace::openFolder(const std::string& path) {
    QString folder = QDir::cleanPath(qtPath(path));
    // Bounded by the path's depth: each step removes one component, down to "/".
    while (!QFileInfo(folder).isDir() && folder != QStringLiteral("/")) folder = QFileInfo(folder).path();
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

bool DesktopWorkspace::openApplication(const std::string& bundlePath) {
    const auto info = infoPlist(bundlePath);
    if (!info) return false;
    const auto executable = textValue(*info, "CFBundleExecutable");
    // With a slash in it, the name could lead out of Contents/MacOS.
    if (!executable || executable->empty() || executable->find('/') != std::string::npos) return false;
    return QProcess::startDetached(qtPath(bundlePath + std::string(kMainFolder) + *executable), {});
}

QIcon DesktopWorkspace::icon(const std::string& bundlePath) {
    const auto info = infoPlist(bundlePath);
    if (const auto file = info ? textValue(*info, "CFBundleIconFile") : std::nullopt;
        file && !file->empty() && file->find('/') == std::string::npos) {
        std::string path = bundlePath + "/Contents/Resources/" + *file;
        // The plist may leave the extension out: "Icon" becomes "Icon.icns".
        if (pathExtension(*file).empty()) path += ".icns";
        QImageReader reader(qtPath(path));
        if (const QImage image = reader.read(); !image.isNull()) return QIcon(QPixmap::fromImage(image));
    }
    // Reached when the plist, the icon entry or a readable image is missing, so a caller still
    // gets the theme's generic icon.
    return QIcon::fromTheme(QStringLiteral("application-x-executable"));
}

void DesktopWorkspace::copyText(const QString& text) { QGuiApplication::clipboard()->setText(text); }

std::vector<RunningApplication> DesktopWorkspace::runningApplications() const {
    const std::uint32_t user = currentUserId();
    std::vector<RunningApplication> apps;
    for (std::int32_t pid : processIds()) {
        const auto executable = processExecutable(pid);
        if (!executable) continue;
        const auto bundle = bundleOfMainExecutable(*executable);
        // Processes of other users are left out, as are those that run from no bundle.
        if (!bundle || processEffectiveUser(pid) != user) continue;
        if (!isMainProgram(AppProcess{pid, *executable}, *bundle)) continue;
        // A bundle without a readable plist is still listed, named after its folder and without an
        // identifier.
        const auto info = infoPlist(*bundle);
        RunningApplication app;
        app.pid = pid;
        app.name = bundleName(*bundle, info);
        app.bundlePath = *bundle;
        app.executable = *executable;
        if (info) app.bundleIdentifier = textValue(*info, "CFBundleIdentifier");
        // 0 also stands for a footprint that could not be read.
        app.bytes = processFootprint(pid).value_or(0);
        apps.push_back(std::move(app));
    }
    return apps;
}

bool DesktopWorkspace::terminate(std::int32_t pid, const std::string& executable) {
    // A pid can be reused once its process has ended, so the executable listed with it is passed
    // along as well. SIGTERM can be handled by the program, which leaves it the chance to close in
    // order.
    return signalIfUnchanged(pid, executable, currentUserId(), SIGTERM);
}

} // namespace velmora
