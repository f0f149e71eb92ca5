// The update checker's inventory of installed applications.
#include "Updates/UpdateChecker.h"

#include "Apps/AppBundles.h"
#include "Support/Unicode.h"
#include "Platform/WebAddress.h"
#include "Platform/FileInfo.h"
#include "Apps/InfoPlist.h"
#include "Support/PathText.h"
#include "Support/OwnBundle.h"

#include <set>

namespace velmora {
namespace {

// Sparkle's Info.plist key for the appcast, and its framework's folder.
constexpr std::string_view kFeedKey = "SUFeedURL";
constexpr std::string_view kFrameworkPath = "/Contents/Frameworks/Sparkle.framework";
constexpr std::string_view kReceiptPath = "/Contents/_MASReceipt";

// Examined without following links; a file or a folder counts.
bool exists(const std::string& path) { return fileInfo(path).has_value(); }

std::string nameWithoutExtension(const std::string& path) {
    const std::string name = lastPathComponent(path);
    const std::string extension = pathExtension(name);
    return extension.empty() ? name : name.substr(0, name.size() - extension.size() - 1);
}

} // namespace

std::vector<UpdateChecker::Local> UpdateChecker::localApps() const {
    std::vector<Local> apps;
    std::set<std::string> taken; // NFC paths: canonically equal texts are one path
    for (const std::string& folder : dirs) {
        for (const std::string& path : appBundles(folder)) {
            if (!taken.insert(nfc(path)).second) continue;
            const std::optional<PlistDictionary> info = infoPlist(path);
            if (!info) continue;
            std::optional<std::string> id = textValue(*info, "CFBundleIdentifier");
            if (!id) continue;
            const bool store = exists(path + std::string(kReceiptPath));
            if (isOwnBundle(*id)) continue;
            // Apple's own applications update with the system, unless they came from the App Store.
            if (lowercased(*id).starts_with("com.apple.") && !store) continue;

            std::optional<std::string> feed = textValue(*info, kFeedKey);
            if (feed && !isHttpsAddress(*feed)) feed.reset();
            const std::optional<std::string> shortVersion = textValue(*info, "CFBundleShortVersionString");
            const std::optional<std::string> bundleVersion = textValue(*info, "CFBundleVersion");

            apps.push_back(Local{
                .path = path,
                .name = nameWithoutExtension(path),
                .id = std::move(*id),
                .version = shortVersion ? *shortVersion : bundleVersion ? *bundleVersion : "?",
                .build = bundleVersion.value_or(""),
                .store = store,
                .selfUpdating = exists(path + std::string(kFrameworkPath)),
                .feed = std::move(feed),
            });
        }
    }
    return apps;
}

} // namespace velmora
