#include "System/SystemLeftovers.h"

#include "Support/Unicode.h"
#include "Support/BundleIdentifiers.h"

#include <filesystem>

namespace velmora {

std::vector<std::string> systemLeftovers(const std::string& bundleId, const std::string& root) {
    const std::string key = normalized(bundleId);
    if (!isSpecificBundleId(key)) return {};
    static constexpr const char* kFolders[] = {
        "LaunchDaemons", "LaunchAgents", "PrivilegedHelperTools", "Application Support",
        "Caches",        "Preferences",  "Logs",                  "Extensions",
    };
    namespace fs = std::filesystem;
    std::vector<std::string> found;
    for (const char* folder : kFolders) {
        const std::string directory = root + "/" + folder;
        std::error_code error;
        for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            const std::string folded = normalized(name);
            if (folded == key || folded.starts_with(key + ".")) found.push_back(directory + "/" + name);
        }
    }
    return found;
}

} // namespace velmora
