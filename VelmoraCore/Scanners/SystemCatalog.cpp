#include "Scanners/SystemCatalog.h"

#include "Files/FolderEntries.h"
#include "Apps/LibraryNames.h"
#include "Support/Unicode.h"
#include "Platform/UniqueFd.h"
#include "Files/DirectoryTree.h"
#include "Platform/FileInfo.h"
#include "Files/Measure.h"
#include "Support/PathText.h"
#include "System/LaunchDaemons.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ranges>
#include <set>

namespace velmora {
namespace {

using Zone = SystemGuard::Zone;

constexpr std::array<Zone, 5> kListedZones{Zone::daemons, Zone::agents, Zone::tools, Zone::caches, Zone::logs};

struct Entry {
    FileIdentity identity;
    EntryMark mark;
    Zone zone;
    std::optional<std::string> label;
};

// Plain text order: Unicode scalar values of the NFC forms, which UTF-8 bytes
// compare in; names equal in that form keep a fixed order by their bytes.
void sortNames(std::vector<std::string>& names) {
    std::ranges::sort(names, [](const std::string& a, const std::string& b) {
        const std::string na = nfc(a);
        const std::string nb = nfc(b);
        return na != nb ? na < nb : a < b;
    });
}

// A launchd property list that only root may read cannot show the guard its
// Label, yet the helper can still act on it. It is listed, without a label,
// when it is a plain file with one link lying unlinked in its zone folder.
std::optional<Entry> unreadablePlist(const SystemGuard& guard, const std::string& path) {
    const auto classified = guard.classify(path);
    if (!classified || (classified->zone != Zone::daemons && classified->zone != Zone::agents)) return std::nullopt;
    if (::access(path.c_str(), R_OK) == 0 || errno != EACCES) return std::nullopt;
    const std::vector<std::string>& components = classified->components;
    const UniqueFd parent = openDirectoryChain({components.begin(), components.end() - 1});
    if (!parent) return std::nullopt;
    const std::optional<FileInfo> info = fileInfo(parent.get(), components.back());
    if (!info || info->isDirectory || info->isSymlink || info->links != 1 || info->isRestricted) return std::nullopt;
    return Entry{info->identity, markOf(*info), classified->zone, std::nullopt};
}

std::optional<Entry> approvedEntry(const SystemGuard& guard, const std::string& path) {
    if (auto approved = guard.check(path))
        return Entry{approved->identity, approved->mark, approved->zone, std::move(approved->label)};
    return unreadablePlist(guard, path);
}

bool touchesExclusion(const std::string& path, const std::vector<std::string>& exclusions) {
    return std::ranges::any_of(exclusions, [&](const std::string& excluded) {
        return hasPathPrefix(path, excluded) || hasPathPrefix(excluded, path);
    });
}

// The first two dot-separated parts, empty parts left out: "com.example".
std::string vendorPrefix(std::string_view text) {
    std::vector<std::string_view> parts;
    for (const auto part : std::views::split(text, '.')) {
        if (part.empty()) continue;
        parts.emplace_back(part.begin(), part.end());
        if (parts.size() == 2) break;
    }
    std::string prefix;
    for (const std::string_view part : parts) {
        if (!prefix.empty()) prefix += '.';
        prefix += part;
    }
    return prefix;
}

// The application whose identifier names the entry: the identifier itself or
// followed by "." and more; failing that, one of the same vendor.
const InstalledApp* owner(const std::vector<InstalledApp>& apps, const std::string& baseName) {
    std::vector<std::string> identifiers;
    identifiers.reserve(apps.size());
    for (const InstalledApp& app : apps) identifiers.push_back(normalized(app.bundleId));
    for (std::size_t i = 0; i < apps.size(); ++i) {
        const std::string& id = identifiers[i];
        if (baseName == id || baseName.starts_with(id + ".")) return &apps[i];
    }
    const std::string vendor = vendorPrefix(baseName);
    for (std::size_t i = 0; i < apps.size(); ++i)
        if (vendorPrefix(identifiers[i]) == vendor) return &apps[i];
    return nullptr;
}

} // namespace

std::vector<SystemItem> SystemCatalog::items(const std::vector<InstalledApp>& apps,
                                             const std::vector<std::string>& exclusions,
                                             const ProcessRunner& run) const {
    const std::set<std::string> disabledLabels = disabledSystemLabels(run);
    const SystemGuard guard{root};
    std::vector<SystemItem> items;
    for (const Zone zone : kListedZones) {
        const std::string folder = root + "/" + std::string(SystemGuard::rawValue(zone));
        std::vector<std::string> names = folderEntries(folder);
        sortNames(names);
        for (const std::string& name : names) {
            const std::string path = folder + "/" + name;
            std::optional<Entry> entry = approvedEntry(guard, path);
            if (!entry || touchesExclusion(path, exclusions)) continue;

            const std::string baseName = entryBaseName(name);
            const InstalledApp* app = owner(apps, baseName);
            SystemItem item;
            item.path = path;
            item.identity = entry->identity;
            item.mark = entry->mark;
            item.zone = entry->zone;
            if (entry->zone == Zone::caches || entry->zone == Zone::logs)
                item.kind = SystemItem::Kind::cache;
            else
                item.kind = app ? SystemItem::Kind::owned : SystemItem::Kind::orphan;
            if (app) item.owner = app->name;
            item.bytes = measure(path).bytes;
            item.disabled = entry->zone == Zone::daemons && disabledLabels.contains(entry->label.value_or(baseName));
            item.label = std::move(entry->label);
            items.push_back(std::move(item));
        }
    }
    return items;
}

} // namespace velmora
