// DesktopWorkspace.h: the Workspace of a freedesktop.org desktop.
//
// Reveals through the file manager's D-Bus service
// (org.freedesktop.FileManager1 ShowItems), falling back to opening the
// item's folder when no file manager answers; opens addresses with the
// desktop's handler; starts an application's main executable directly,
// without a shell; reads bundle icons (.icns) through Qt's image plugins;
// lists running applications from the process table and ends them through
// the kernel's checked signal.
#pragma once

#include "Services/Workspace.h"

namespace velmora {

class DesktopWorkspace final : public Workspace {
public:
    void reveal(const std::string& path) override;
    void openUrl(const QUrl& url) override;
    bool openFolder(const std::string& path) override;
    bool openApplication(const std::string& bundlePath) override;
    [[nodiscard]] QIcon icon(const std::string& bundlePath) override;
    void copyText(const QString& text) override;
    [[nodiscard]] std::vector<RunningApplication> runningApplications() const override;
    bool terminate(std::int32_t pid, const std::string& executable) override;
};

// The macOS addresses a Linux desktop has nothing to open for: System
// Settings deep links and App Store pages.
[[nodiscard]] bool isMacOnlyUrl(const QUrl& url);

// The bundle folder of an application's main executable ("/A/X.app" for
// "/A/X.app/Contents/MacOS/X"); nothing for any other path.
[[nodiscard]] std::optional<std::string> bundleOfMainExecutable(const std::string& executable);

} // namespace velmora
