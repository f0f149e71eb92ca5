#include "Startup/Startup.h"

#include "Support/Unicode.h"
#include "Support/BundleIdentifiers.h"
#include "Platform/FileInfo.h"
#include "Startup/LaunchctlOutput.h"
#include "Platform/LaunchdJob.h"
#include "Support/Localization.h"
#include "Support/PathText.h"
#include "Support/TextPieces.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace velmora {
namespace {

std::string userId() { return std::to_string(::getuid()); }
std::string guiDomain() { return "gui/" + userId(); }

// Labels are held and looked up in NFC, so canonically equal labels match.
std::set<std::string> inNfc(const std::set<std::string>& labels) {
    std::set<std::string> result;
    for (const std::string& label : labels) result.insert(nfc(label));
    return result;
}

std::set<std::string> disabledInGuiDomain(const ProcessRunner& run) {
    const RunResult result = run(std::string(kLaunchctl), {"print-disabled", guiDomain()});
    return result.status == 0 ? inNfc(disabledLabels(result.output)) : std::set<std::string>{};
}

std::set<std::string> runningForUser(const ProcessRunner& run) {
    const RunResult result = run(std::string(kLaunchctl), {"list"});
    return result.status == 0 ? inNfc(runningLabels(result.output)) : std::set<std::string>{};
}

// Entry names in plain text order: the scalar order of their NFC forms.
std::vector<std::string> sortedNames(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<std::pair<std::string, std::string>> keyed;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        keyed.emplace_back(nfc(it->path().filename().string()), it->path().filename().string());
    std::ranges::sort(keyed);
    std::vector<std::string> names;
    for (auto& [key, name] : keyed) names.push_back(std::move(name));
    return names;
}

std::string commandText(const LaunchdJob& job) {
    std::string command = job.executable();
    for (std::size_t i = 1; i < job.arguments.size(); ++i) command += " " + job.arguments[i];
    return command;
}

} // namespace

Startup::Startup(const std::string& home, std::string systemDir, ProcessRunner run)
    : agentsDir(home + "/Library/LaunchAgents"), systemDir(std::move(systemDir)), run(std::move(run)) {}

std::vector<StartupItem> Startup::items() const {
    const std::set<std::string> disabled = disabledInGuiDomain(run);
    const std::set<std::string> running = runningForUser(run);
    const std::pair<std::string, StartupItem::Scope> folders[] = {
        {agentsDir, StartupItem::Scope::user},
        {systemDir + "/LaunchAgents", StartupItem::Scope::systemAgent},
        {systemDir + "/LaunchDaemons", StartupItem::Scope::daemon},
    };
    std::vector<StartupItem> found;
    for (const auto& [folder, scope] : folders) {
        for (const std::string& name : sortedNames(folder)) {
            if (!name.ends_with(".plist")) continue;
            StartupItem item;
            item.path = folder + "/" + name;
            item.scope = scope;
            const LaunchdJob job = readLaunchdJob(item.path);
            if (job.label) {
                item.label = *job.label;
            } else if (scope == StartupItem::Scope::user) {
                continue; // launchd itself would not load it
            } else {
                // The name without its extension; a leading-dot name such as ".plist" has none.
                const std::string extension = pathExtension(name);
                item.label = extension.empty() ? name : name.substr(0, name.size() - extension.size() - 1);
            }
            item.program = commandText(job);
            item.keepsRunning = job.keepsRunning;
            item.runsAtLogin = job.runsAtLogin;
            const std::string executable = job.executable();
            item.programMissing = executable.starts_with('/') && !fileInfo(executable);
            item.disabled = scope == StartupItem::Scope::user && disabled.contains(nfc(item.label));
            item.running = scope != StartupItem::Scope::daemon && running.contains(nfc(item.label));
            found.push_back(std::move(item));
        }
    }
    return found;
}

void Startup::set(const StartupItem& item, bool enabled) const {
    if (!item.canToggle() || parentPath(item.path) != agentsDir) throw StartupError::notAllowed();
    const auto file = fileInfo(item.path);
    if (!file || file->isDirectory || file->isSymlink || file->owner != ::getuid()) throw StartupError::notAllowed();

    // The list the user chose from may be stale: the file must still name
    // the same label and program.
    const std::vector<StartupItem> now = items();
    const auto same = std::ranges::find(now, item.path, &StartupItem::path);
    if (same == now.end() || !canonicallyEqual(same->label, item.label) ||
        !canonicallyEqual(same->program, item.program))
        throw StartupError::changed();
    // launchd knows a job by its label alone; one that a system folder
    // shares would be switched there as well.
    const std::vector<StartupItem> all = items();
    const auto carriers = std::ranges::count_if(
        all, [&](const StartupItem& other) { return canonicallyEqual(other.label, item.label); });
    if (carriers != 1) throw StartupError::notAllowed();

    const std::string target = guiDomain() + "/" + item.label;
    const RunResult switched = run(std::string(kLaunchctl), {enabled ? "enable" : "disable", target});
    if (switched.status != 0) throw StartupError::failed(std::string(trimmedWhiteSpace(switched.output)));
    // Loading or unloading now may fail harmlessly (already loaded, not
    // loaded); launchd's disabled list alone says whether the switch took.
    if (enabled) {
        run(std::string(kLaunchctl), {"bootstrap", guiDomain(), item.path});
    } else {
        run(std::string(kLaunchctl), {"bootout", target});
    }
    if (disabledInGuiDomain(run).contains(nfc(item.label)) == enabled)
        throw StartupError::failed(localized("Systém změnu nepřijal."));
}

} // namespace velmora
