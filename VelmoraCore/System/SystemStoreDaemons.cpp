// The system store's launch-daemon switch: enable or disable a daemon in
// launchd's system domain, then load or unload it, and believe the change
// only when launchd's own disabled list shows it.
#include "System/SystemStore.h"

#include "Support/Unicode.h"
#include "Platform/UniqueFd.h"
#include "Files/DirectoryTree.h"
#include "Support/PathText.h"
#include "System/LaunchDaemons.h"
#include "System/SystemError.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

namespace velmora {
namespace {

// Names in the folder's listing order; a missing or unreadable folder has none.
std::vector<std::string> listedNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    return names;
}

} // namespace

std::vector<std::string> SystemStore::daemonPlists() const {
    std::vector<std::string> labels;
    for (const char* relative : {"/Library/LaunchDaemons", "/System/Library/LaunchDaemons"}) {
        const std::string folder = m_guardian.root + relative;
        for (const std::string& name : listedNames(folder)) {
            if (!name.ends_with(".plist")) continue;
            const UniqueFd dir = openDirectoryChain(pathComponents(folder));
            if (!dir) continue;
            if (std::optional<std::string> label = plistLabel(dir.get(), name)) labels.push_back(std::move(*label));
        }
    }
    return labels;
}

void SystemStore::setDaemon(const std::string& plistPath, bool enabled) {
    std::lock_guard lock(m_mutex);
    const auto approved = m_guardian.check(plistPath);
    if (!approved || approved->zone != SystemGuard::Zone::daemons || !approved->label)
        throw SystemError::notAllowed();
    const std::string& label = *approved->label;
    struct stat status{};
    if (::lstat(plistPath.c_str(), &status) != 0 || status.st_uid != m_owner || (status.st_mode & 022) != 0)
        throw SystemError::notAllowed();
    // launchd switches by label, so a label shared with another daemon would switch that one too.
    const auto sameLabel = [&](const std::string& other) { return canonicallyEqual(other, label); };
    if (std::ranges::count_if(daemonPlists(), sameLabel) != 1) throw SystemError::notAllowed();

    const std::string launchctl(kLaunchctl);
    const std::string service = "system/" + label;
    const RunResult switched = m_run(launchctl, {enabled ? "enable" : "disable", service});
    if (switched.status != 0) throw SystemError::system(switched.output);
    if (enabled)
        (void)m_run(launchctl, {"bootstrap", "system", plistPath});
    else
        (void)m_run(launchctl, {"bootout", service});

    if (std::ranges::any_of(disabledSystemLabels(m_run), sameLabel) == enabled) throw SystemError::rejected();
}

} // namespace velmora
