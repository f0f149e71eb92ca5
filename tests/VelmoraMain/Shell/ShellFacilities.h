// ShellFacilities.h: a model for shell tests and screenshots that reaches
// nothing outside: the helper counts as missing, the desktop records what it
// was asked to open, the clock is fixed and Full Disk Access is granted.
#pragma once

#include "Model/Model.h"
#include "Services/Workspace.h"

#include <QUrl>

#include <memory>
#include <vector>

namespace velmora {

class RecordingDesktop : public Workspace {
public:
    void reveal(const std::string& path) override { revealed.push_back(path); }
    void openUrl(const QUrl& url) override { opened.push_back(url); }
    bool openApplication(const std::string&) override { return false; }
    [[nodiscard]] QIcon icon(const std::string&) override { return {}; }
    void copyText(const QString&) override {}
    [[nodiscard]] std::vector<RunningApplication> runningApplications() const override { return {}; }
    bool terminate(std::int32_t, const std::string&) override { return false; }

    std::vector<std::string> revealed;
    std::vector<QUrl> opened;
};

// 2026-05-28 20:26:40 UTC.
[[nodiscard]] Date fixedNow();

// Facilities that keep a model off the machine; `desktop` may be shared to
// inspect what it recorded.
[[nodiscard]] ModelFacilities shellFacilities(std::shared_ptr<RecordingDesktop> desktop = nullptr);

} // namespace velmora
