#include "Apps/AppProcess.h"

#include "Platform/KernelPath.h"
#include "Platform/ProcessTable.h"
#include "Support/Unicode.h"
#include "Platform/UniqueFd.h"
#include "Apps/InfoPlist.h"
#include "Support/PathText.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

namespace velmora {
namespace {

// The folder's canonical path, so a bundle reached through a link still
// finds its processes; the given text when the folder cannot be opened.
std::string resolvedFolder(const std::string& folder) {
    UniqueFd fd{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (const auto canonical = realPath(fd.get())) return *canonical;
    return folder;
}

std::string macOsFolder(const std::string& bundle) {
    std::vector<std::string> components = pathComponents(bundle);
    components.emplace_back("Contents");
    components.emplace_back("MacOS");
    return joinComponents(components);
}

// CFBundleExecutable, when the bundle's Info.plist can be read and names one.
std::optional<std::string> bundleExecutable(const std::string& bundle) {
    const auto info = infoPlist(bundle);
    if (!info) return std::nullopt;
    return textValue(*info, "CFBundleExecutable");
}

} // namespace

std::string AppProcess::name() const { return lastPathComponent(path); }

std::vector<AppProcess> processes(const std::string& folder) {
    const std::string inside = resolvedFolder(folder);
    const std::uint32_t user = ::getuid();
    std::vector<AppProcess> found;
    for (const std::int32_t pid : processIds()) {
        if (pid < 2) continue;
        const auto path = processExecutable(pid);
        if (!path || !hasPathPrefix(*path, inside)) continue;
        if (processEffectiveUser(pid) != user) continue;
        found.push_back({pid, *path});
    }
    return found;
}

bool isMainProgram(const AppProcess& process, const std::string& bundle) {
    const std::string resolved = resolvedFolder(bundle);
    if (normalized(parentPath(process.path)) != normalized(macOsFolder(resolved))) return false;
    const auto executable = bundleExecutable(resolved);
    if (!executable) return true;
    return normalized(*executable) == normalized(process.name());
}

void terminateHelpers(const std::vector<AppProcess>& helpers, const std::string& bundle) {
    const std::uint32_t user = ::getuid();
    for (const AppProcess& helper : helpers) {
        if (isMainProgram(helper, bundle)) continue;
        // The list may be stale: the process must still be there, run the
        // same executable inside the bundle, and belong to this user.
        const std::vector<AppProcess> current = processes(bundle);
        if (std::ranges::find(current, helper) == current.end()) continue;
        signalIfUnchanged(helper.pid, helper.path, user, SIGTERM);
    }
}

} // namespace velmora
