// QuietWorkspace.h: a desktop for the app's benchmarks that answers without
// reaching one, so no folder opens and no process is asked to end.
#pragma once

#include "Services/Workspace.h"

#include <QIcon>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

class QuietWorkspace final : public Workspace {
public:
    void reveal(const std::string&) override {}
    void openUrl(const QUrl&) override {}
    void openFolder(const std::string&) override {}
    bool openApplication(const std::string&) override { return true; }
    QIcon icon(const std::string&) override { return {}; }
    void copyText(const QString&) override {}
    std::vector<RunningApplication> runningApplications() const override { return {}; }
    bool terminate(std::int32_t, const std::string&) override { return true; }
};

} // namespace velmora
