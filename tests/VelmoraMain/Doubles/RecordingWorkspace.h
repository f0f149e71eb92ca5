// RecordingWorkspace.h: a desktop that records what the app asked of it.
//
// Each call appends one line to `calls` ("reveal /a", "folder /b", "open x-apple…",
// "launch /A.app", "copy text", "terminate 42 /exe"); runningApplications()
// answers `running`; icon() a null icon; openFolder(), openApplication() and
// terminate() answer `succeeds`.
#pragma once

#include "Services/Workspace.h"

#include <string>
#include <vector>

namespace velmora::test {

class RecordingWorkspace final : public Workspace {
public:
    std::vector<std::string> calls;
    std::vector<RunningApplication> running;
    bool succeeds = true;

    void reveal(const std::string& path) override { calls.push_back("reveal " + path); }
    void openUrl(const QUrl& url) override { calls.push_back("open " + url.toString().toStdString()); }
    bool openFolder(const std::string& path) override {
        calls.push_back("folder " + path);
        return succeeds;
    }
    bool openApplication(const std::string& bundlePath) override {
        calls.push_back("launch " + bundlePath);
        return succeeds;
    }
    [[nodiscard]] QIcon icon(const std::string&) override { return {}; }
    void copyText(const QString& text) override { calls.push_back("copy " + text.toStdString()); }
    [[nodiscard]] std::vector<RunningApplication> runningApplications() const override { return running; }
    bool terminate(std::int32_t pid, const std::string& executable) override {
        calls.push_back("terminate " + std::to_string(pid) + " " + executable);
        return succeeds;
    }
};

} // namespace velmora::test
