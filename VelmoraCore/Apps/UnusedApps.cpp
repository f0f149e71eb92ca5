/*
 * Lists applications idle for longer than a given time by passing each bundle through a chain of
 * tests. What the Info.plist tells comes first, then the last-use lookup, and only bundles that
 * pass both are measured. Any answer that is missing on the way drops the bundle instead of
 * listing it.
 */
#include "Apps/UnusedApps.h"

#include "Files/FolderEntries.h"
#include "Platform/FileTimes.h"
#include "Platform/PropertyList.h"
#include "Support/Unicode.h"
#include "Apps/InfoPlist.h"
#include "Files/Measure.h"
#include "Support/PathText.h"
#include "Support/OwnBundle.h"


#include <algorithm>

namespace velmora {
namespace {

// The ".app" names directly in the folder, in listing order; the folder
// itself may be reached through a link, as the user's folders often are.
std::vector<std::string> appPaths(const std::string& folder) {
    std::vector<std::string> paths;
    for (const std::string& name : folderEntries(folder))
        if (name.ends_with(".app")) paths.push_back(folder + "/" + name);
    return paths;
}

bool isRunning(const std::unordered_set<std::string>& running, const std::string& identifier) {
    // The hash lookup finds only identical bytes; the scan also finds an identifier written in
    // another canonically equal Unicode form.
    return running.contains(identifier) ||
           std::ranges::any_of(running, [&](const std::string& id) { return canonicallyEqual(id, identifier); });
}

} // namespace

std::string UnusedApp::name() const {
    std::string name = lastPathComponent(path);
    const std::string extension = pathExtension(name);
    // The extra 1 is the dot: "Foo.app" has 7 characters, less 3 and 1 leaves "Foo".
    if (!extension.empty()) name.resize(name.size() - extension.size() - 1);
    return name;
}

std::vector<UnusedApp> unusedApps(const std::vector<std::string>& dirs, const std::unordered_set<std::string>& running,
                                  double days, Date now, const LastUsedLookup& lastUsed) {
    std::vector<UnusedApp> apps;
    for (const std::string& folder : dirs) {
        for (std::string& path : appPaths(folder)) {
            const auto info = infoPlist(path);
            if (!info) continue;
            const auto identifier = textValue(*info, "CFBundleIdentifier");
            // Without an identifier none of the following exclusions could be checked, so such a
            // bundle is skipped.
            if (!identifier || identifier->starts_with("com.apple.") || isOwnBundle(*identifier) ||
                isRunning(running, *identifier))
                continue;
            const auto used = lastUsed(path);
            if (!used) continue;
            const double idle = secondsBetween(*used, now);
            // With 30 days the limit is 2,592,000 seconds, and a bundle idle for exactly that long
            // is not listed.
            if (!(idle > days * 86'400.0)) continue;
            // Measured before the next line moves the path away.
            const std::int64_t bytes = measure(path).bytes;
            apps.push_back(UnusedApp{std::move(path), *used, bytes});
        }
    }
    // Stable, so bundles of equal size keep the order of folders and listing.
    std::ranges::stable_sort(apps, std::ranges::greater{}, &UnusedApp::bytes);
    return apps;
}

} // namespace velmora
