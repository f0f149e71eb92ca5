#include "Apps/AppCatalog.h"

#include "Apps/AppBundles.h"
#include "Files/FolderEntries.h"
#include "Platform/LocalizedOrder.h"
#include "Support/Unicode.h"
#include "Platform/FileInfo.h"
#include "Apps/InfoPlist.h"
#include "Files/Measure.h"
#include "Support/Localization.h"
#include "Support/PathText.h"
#include "Support/OwnBundle.h"

#include <algorithm>
#include <utility>

namespace velmora {
namespace {

// The ".app" names Homebrew keeps in caskroom/<token>/<version>/. Every
// level is listed once, so the Caskroom costs one walk per call.
std::set<std::string> caskApplications(const std::string& caskroom) {
    std::set<std::string> names;
    for (const std::string& token : folderEntries(caskroom)) {
        const std::string tokenFolder = caskroom + "/" + token;
        for (const std::string& version : folderEntries(tokenFolder))
            for (const std::string& name : folderEntries(tokenFolder + "/" + version))
                if (name.ends_with(".app")) names.insert(name);
    }
    return names;
}

// The file name without its extension, by the platform's rules: "Foo.app"
// gives "Foo", ".app" stays itself (a leading-dot name has no extension).
std::string withoutExtension(const std::string& fileName) {
    const std::string extension = pathExtension(fileName);
    if (extension.empty()) return fileName;
    return fileName.substr(0, fileName.size() - extension.size() - 1);
}

} // namespace

AppCatalog::AppCatalog(PathGuard guard, const std::string& applicationsDir, std::string caskroom)
    : guardian(std::move(guard)),
      dirs{applicationsDir, guardian.home() + "/Applications"},
      caskroom(std::move(caskroom)) {}

std::vector<InstalledApp> AppCatalog::installed(const LastUsed& lastUsed) const {
    const std::set<std::string> casks = caskApplications(caskroom);
    std::vector<std::string> candidates;
    for (const std::string& dir : dirs) std::ranges::move(appBundles(dir), std::back_inserter(candidates));

    std::vector<InstalledApp> apps;
    for (std::string& path : candidates) {
        // A bundle whose Info.plist cannot be read whole is still installed:
        // it is listed with what its keys give, read as far as the list
        // allows, by its folder name, and its identifier keeps its data from
        // being taken for a leftover of a removed app.
        const auto info = infoPlist(path);
        const auto text = [&](const std::string& key) {
            return info ? textValue(*info, key) : infoPlistText(path, key);
        };
        std::optional<std::string> bundleId = text("CFBundleIdentifier");
        if (bundleId && (lowercased(*bundleId).starts_with("com.apple.") || isOwnBundle(*bundleId))) continue;

        InstalledApp app;
        const std::string fileName = lastPathComponent(path);
        app.name = withoutExtension(fileName);
        if (auto verdict = guardian.check(path); !verdict) app.refusal = std::move(verdict.error());
        app.version = text("CFBundleShortVersionString").value_or("?");
        if (fileInfo(path + "/Contents/_MASReceipt"))
            app.source = "App Store";
        else if (casks.contains(fileName))
            app.source = "Homebrew";
        else
            app.source = localized("Mimo App Store");
        app.bytes = measure(path).bytes;
        app.lastUsed = lastUsed(path);
        app.bundleId = std::move(bundleId).value_or("");
        app.path = std::move(path);
        apps.push_back(std::move(app));
    }
    std::ranges::stable_sort(apps, [](const InstalledApp& a, const InstalledApp& b) {
        return localizedCaseInsensitiveCompare(a.name, b.name) == std::weak_ordering::less;
    });
    return apps;
}

std::set<std::string> AppCatalog::knownIdentifiers(const std::vector<std::string>& folders) {
    std::set<std::string> identifiers;
    for (const std::string& folder : folders)
        for (const std::string& bundle : appBundles(folder)) identifiers.merge(embeddedIdentifiers(bundle));
    return identifiers;
}

} // namespace velmora
