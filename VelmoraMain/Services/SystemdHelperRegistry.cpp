#include "Services/SystemdHelperRegistry.h"

#include <QFileInfo>
#include <QString>

#include <fmt/format.h>

namespace velmora {
namespace {

constexpr const char* kSystemctl = "/usr/bin/systemctl";
constexpr const char* kPkexec = "/usr/bin/pkexec";

std::string firstLine(const std::string& output) {
    const std::string line = output.substr(0, output.find('\n'));
    return QString::fromStdString(line).trimmed().toStdString();
}

} // namespace

SystemdHelperRegistry::SystemdHelperRegistry(ProcessRunner runner, std::string runtimeDir)
    : m_runner(std::move(runner)), m_runtimeDir(std::move(runtimeDir)) {}

HelperState SystemdHelperRegistry::status() const {
    if (!QFileInfo(QString::fromStdString(m_runtimeDir)).isDir()) return HelperState::missing;
    const RunResult result = m_runner(kSystemctl, {"is-enabled", kSocketUnit});
    // is-enabled names the unit's state on its first line, or says that it has no such unit.
    const std::string state = firstLine(result.output);
    if (state == "enabled" || state == "enabled-runtime") return HelperState::on;
    if (state == "not-found" || result.output.find("No such file") != std::string::npos) return HelperState::missing;
    return HelperState::off;
}

std::optional<std::string> SystemdHelperRegistry::registerHelper() { return switchUnit("enable"); }

std::optional<std::string> SystemdHelperRegistry::unregisterHelper() { return switchUnit("disable"); }

void SystemdHelperRegistry::openApprovalSettings() {}

std::optional<std::string> SystemdHelperRegistry::switchUnit(const char* verb) {
    // --now starts or stops the socket together with the change, as registration does.
    // The administrator prompt may stay open as long as the person needs: an hour, not
    // the runner's two minutes.
    const RunResult result = m_runner(kPkexec, {kSystemctl, verb, "--now", kSocketUnit},
                                      RunLimits{.timeLimit = std::chrono::hours(1)});
    if (result.status == 0) return std::nullopt;
    const std::string said = firstLine(result.output);
    if (!said.empty()) return said;
    return fmt::format("systemctl {}: {}", verb, result.status);
}

} // namespace velmora
