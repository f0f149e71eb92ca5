// SystemdHelperRegistry.h: the helper's registration as systemd units.
//
// The helper ships a socket unit and a service unit; "registered" means the
// socket unit is enabled, so systemd listens and starts the helper on the
// first connection. Where systemd is not running or the units are not
// installed the state is `missing`. Registering and unregistering go through
// pkexec, whose administrator prompt is the user's approval; they block until
// it is answered, so they run off the main thread. Every program runs
// through the given process runner.
#pragma once

#include "Platform/ProcessRunner.h"
#include "Services/HelperRegistry.h"

#include <string>

namespace velmora {

class SystemdHelperRegistry final : public HelperRegistry {
public:
    static constexpr const char* kSocketUnit = "com.sorvanto.app.helper.socket";

    // `runtimeDir` exists only while systemd runs the system.
    explicit SystemdHelperRegistry(ProcessRunner runner, std::string runtimeDir = "/run/systemd/system");

    [[nodiscard]] HelperState status() const override;
    [[nodiscard]] std::optional<std::string> registerHelper() override;
    [[nodiscard]] std::optional<std::string> unregisterHelper() override;
    // systemd has no approval list of its own: the prompt was the approval.
    void openApprovalSettings() override;

private:
    [[nodiscard]] std::optional<std::string> switchUnit(const char* verb);

    ProcessRunner m_runner;
    std::string m_runtimeDir;
};

} // namespace velmora
