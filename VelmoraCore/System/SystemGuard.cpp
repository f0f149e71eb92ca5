#include "System/SystemGuard.h"

#include "Platform/PropertyList.h"
#include "Support/Unicode.h"
#include "Platform/UniqueFd.h"
#include "Support/BundleIdentifiers.h"
#include "Files/DirectoryTree.h"
#include "Platform/FileInfo.h"
#include "Safety/PathGuard.h"
#include "Support/PathText.h"
#include "System/HelperIdentity.h"


#include <algorithm>
#include <array>

namespace velmora {
namespace {

constexpr std::array<std::string_view, 6> kZoneFolders{
    "Library/LaunchDaemons", "Library/LaunchAgents", "Library/PrivilegedHelperTools",
    "Library/Caches",        "Library/Logs",         "Applications"};

constexpr std::size_t kMaxPathBytes = 999;
constexpr std::size_t kMaxLabelLength = 199;
constexpr std::size_t kLabelPlistLimit = 1'000'000;
constexpr std::size_t kInfoPlistLimit = 3'999'999;

// The text under `key` of the dictionary a property list holds.
std::optional<std::string> textOf(const std::optional<PlistValue>& plist, std::string_view key) {
    const PlistDictionary* dictionary = plist ? plist->dictionary() : nullptr;
    if (!dictionary) return std::nullopt;
    return textValue(*dictionary, key);
}

bool isForbiddenName(std::string_view name) { return isAppleName(name) || isOwnName(name); }

bool endsWith(std::string_view text, std::string_view suffix) { return text.ends_with(suffix); }

// The zone's rule for the names below its folder (the suffix tests count letter case).
bool followsNameRule(SystemGuard::Zone zone, const std::vector<std::string>& below) {
    const std::string& name = below.back();
    switch (zone) {
    case SystemGuard::Zone::daemons:
    case SystemGuard::Zone::agents: return endsWith(name, ".plist");
    case SystemGuard::Zone::tools: return true;
    case SystemGuard::Zone::caches:
    case SystemGuard::Zone::logs: return looksLikeBundleId(normalized(name));
    case SystemGuard::Zone::applications:
        // No application inside another bundle.
        return endsWith(name, ".app") && (below.size() == 1 || !endsWith(below.front(), ".app"));
    }
    return false;
}

std::optional<Refusal> labelRefusal(const std::string& label) {
    if (label.empty() || label.size() > kMaxLabelLength || label.starts_with('-') ||
        hasInvalidLabelCharacter(label) || isForbiddenName(label))
        return Refusal::protectedBy(label);
    return std::nullopt;
}

} // namespace

std::string_view SystemGuard::rawValue(Zone zone) { return kZoneFolders[static_cast<std::size_t>(zone)]; }

std::optional<SystemGuard::Zone> SystemGuard::zoneFromRawValue(std::string_view raw) {
    for (Zone zone : allZones)
        if (rawValue(zone) == raw) return zone;
    return std::nullopt;
}

std::expected<SystemGuard::Classified, Refusal> SystemGuard::classify(const std::string& path) const {
    if (!path.starts_with('/')) return std::unexpected(Refusal::notAbsolute());
    // File names are bytes to the kernel; a name we could not compare as text is refused.
    if (!isValidUtf8(path)) return std::unexpected(Refusal::suspiciousPath());
    std::vector<std::string> components = pathComponents(path);
    const bool hasDotComponent = std::ranges::any_of(components, [](const std::string& c) { return c == "." || c == ".."; });
    if (joinComponents(components) != path || hasDotComponent || hasControlCharacters(path) ||
        path.size() > kMaxPathBytes)
        return std::unexpected(Refusal::suspiciousPath());

    for (Zone zone : allZones) {
        const std::vector<std::string> folder = pathComponents(root + "/" + std::string(rawValue(zone)));
        if (components.size() <= folder.size() || !std::equal(folder.begin(), folder.end(), components.begin()))
            continue;
        const std::vector<std::string> below(components.begin() + static_cast<std::ptrdiff_t>(folder.size()),
                                             components.end());
        if (below.size() > (zone == Zone::applications ? 2u : 1u))
            return std::unexpected(Refusal::outsideAllowedZones());
        for (const std::string& name : below)
            if (isForbiddenName(name)) return std::unexpected(Refusal::protectedBy(name));
        if (below.back().starts_with('.')) return std::unexpected(Refusal::suspiciousPath());
        if (!followsNameRule(zone, below)) return std::unexpected(Refusal::outsideAllowedZones());
        return Classified{zone, std::move(components)};
    }
    return std::unexpected(Refusal::outsideAllowedZones());
}

std::expected<SystemGuard::Approved, Refusal> SystemGuard::check(const std::string& path) const {
    auto classified = classify(path);
    if (!classified) return std::unexpected(classified.error());
    const std::vector<std::string>& components = classified->components;
    const std::string& name = components.back();

    const UniqueFd parent = openDirectoryChain({components.begin(), components.end() - 1});
    if (!parent) return std::unexpected(Refusal::missing());
    const std::optional<FileInfo> info = fileInfo(parent.get(), name);
    if (!info) return std::unexpected(Refusal::missing());
    if (info->isSymlink) return std::unexpected(Refusal::suspiciousPath());
    if (info->isDataless) return std::unexpected(Refusal::cloudOnly());
    if (info->isRestricted) return std::unexpected(Refusal::systemProtected());

    // A bind mount keeps the device number, so its root counts as another volume too.
    const std::optional<FileInfo> library = fileInfo(root + "/Library");
    if (!library || library->identity.device != info->identity.device || info->isMountRoot)
        return std::unexpected(Refusal::otherVolume());

    std::optional<std::string> label;
    switch (classified->zone) {
    case Zone::daemons:
    case Zone::agents: {
        if (info->isDirectory || info->links != 1) return std::unexpected(Refusal::suspiciousPath());
        label = plistLabel(parent.get(), name);
        if (!label) return std::unexpected(Refusal::suspiciousPath());
        if (auto refusal = labelRefusal(*label)) return std::unexpected(*refusal);
        break;
    }
    case Zone::tools:
        if (info->isDirectory || info->links != 1) return std::unexpected(Refusal::suspiciousPath());
        break;
    case Zone::caches:
    case Zone::logs: break;
    case Zone::applications: {
        if (!info->isDirectory) return std::unexpected(Refusal::suspiciousPath());
        const std::optional<std::string> identifier = appBundleId(path);
        if (!identifier) return std::unexpected(Refusal::suspiciousPath());
        if (isForbiddenName(*identifier)) return std::unexpected(Refusal::protectedBy(*identifier));
        break;
    }
    }
    return Approved{path, classified->zone, info->identity, markOf(*info), std::move(label)};
}

bool isAppleName(std::string_view name) {
    const std::string n = normalized(name);
    return n.starts_with("com.apple") || n.starts_with("apple") || n.starts_with("developer.apple") ||
           n.starts_with("group.com.apple");
}

bool isOwnName(std::string_view name) {
    const std::string n = normalized(name);
    return n.starts_with(HelperIdentity::legacyApp) || n.starts_with("com.sorvanto.") || n == "velmora app.app" ||
           n == "sorvanto.app";
}

std::optional<std::string> plistLabel(int directoryFd, const std::string& name) {
    return textOf(readPropertyList(directoryFd, name, {kLabelPlistLimit, FinalLink::refuse}, "Label"), "Label");
}

std::optional<std::string> appBundleId(const std::string& bundlePath) {
    // A bundle's own layout may use links, so this read follows them.
    return textOf(readPropertyList(bundlePath + "/Contents/Info.plist",
                                   {kInfoPlistLimit, FinalLink::follow}, "CFBundleIdentifier"),
                  "CFBundleIdentifier");
}

} // namespace velmora
