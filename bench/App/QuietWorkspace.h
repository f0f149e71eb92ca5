// QuietWorkspace.h: a desktop for the app's benchmarks that answers without
// reaching one, so no folder opens and no process is asked to end, and the
// Model's facilities around it: no program run, nothing fetched.
#pragma once

#include "Model/Model.h"
#include "Services/Workspace.h"

#include <QIcon>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

class QuietWorkspace final : public Workspace {
public:
    void reveal(const std::string&) override {}
    void openUrl(const QUrl&) override {}
    bool openFolder(const std::string&) override { return true; }
    bool openApplication(const std::string&) override { return true; }
    QIcon icon(const std::string&) override { return {}; }
    void copyText(const QString&) override {}
    std::vector<RunningApplication> runningApplications() const override { return {}; }
    bool terminate(std::int32_t, const std::string&) override { return true; }
};

// The facilities of a Model over `home` that reach nothing outside the process.
inline ModelFacilities quietFacilities(const std::string& home) {
    ModelFacilities facilities;
    facilities.runner = [](const std::string& executable, const std::vector<std::string>&) {
        return RunResult{-1, executable};
    };
    facilities.fetcher = [](const std::string&) { return std::optional<std::string>{}; };
    facilities.workspace = std::make_shared<QuietWorkspace>();
    facilities.fullDiskAccess = [] { return true; };
    facilities.home = home;
    return facilities;
}

} // namespace velmora
