// Workspace.h: the desktop around the app.
//
// Revealing a file in the file manager, opening a folder, an address or an
// application, an application's icon, the clipboard, the running regular
// applications and ending one of them. Every call is made on the main
// thread and returns at once, except runningApplications(), which reads the
// process table and may run anywhere. Addresses the desktop cannot open
// (macOS System Settings deep links, the App Store) are ignored.
#pragma once

#include <QIcon>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

// A running application: a process of the current user that runs the main
// executable of an application bundle.
struct RunningApplication {
    std::int32_t pid = 0;
    std::string name;        // the bundle's display name, else its file name without ".app"
    std::string bundlePath;  // the ".app" folder
    std::string executable;  // as the kernel reports it
    std::optional<std::string> bundleIdentifier;
    std::int64_t bytes = 0;  // memory footprint; 0 where it cannot be read

    friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

class Workspace {
public:
    virtual ~Workspace() = default;

    // Shows the item selected in the file manager, else opens its folder.
    virtual void reveal(const std::string& path) = 0;
    virtual void openUrl(const QUrl& url) = 0;
    // Opens the folder in the file manager; a folder that does not exist
    // opens the nearest folder above it that does. False when the desktop
    // has no program to open it with.
    virtual bool openFolder(const std::string& path) = 0;
    // Starts the bundle's main executable, without a shell; false when it cannot be started.
    virtual bool openApplication(const std::string& bundlePath) = 0;
    // The bundle's own icon, else a generic application icon.
    [[nodiscard]] virtual QIcon icon(const std::string& bundlePath) = 0;
    virtual void copyText(const QString& text) = 0;
    [[nodiscard]] virtual std::vector<RunningApplication> runningApplications() const = 0;
    // Asks the process to end (SIGTERM) only while it still runs `executable`
    // as the current user; true when the request was sent.
    virtual bool terminate(std::int32_t pid, const std::string& executable) = 0;
};

} // namespace velmora
