// Leftovers of applications that are no longer on the Mac, found by name in the user's Library.
#include "Apps/AppCatalog.h"

#include "Apps/AppBundles.h"
#include "Apps/InfoPlist.h"
#include "Files/FolderEntries.h"
#include "Apps/LibraryFolders.h"
#include "Apps/LibraryNames.h"
#include "Support/Unicode.h"
#include "Support/BundleIdentifiers.h"
#include "Files/Measure.h"
#include "Support/Localization.h"
#include "Support/TextPieces.h"

#include <algorithm>
#include <array>
#include <map>

namespace velmora {
namespace {

// Vendors of shared frameworks, SDKs and tools: their entries stay long
// after any one application using them is gone, and other applications
// still rely on them.
const std::set<std::string, std::less<>>& ignoredVendors() {
    static const std::set<std::string, std::less<>> vendors{
        "org.cups",   "com.oracle", "org.swift",     "com.firebase", "com.segment",
        "com.crashlytics", "io.sentry", "com.google", "com.microsoft", "com.adobe",
        "org.python", "com.github", "io.github",     "com.example",  "com.docker"};
    return vendors;
}

// Normalised, keeping only the characters that are letters or numbers.
std::string compacted(std::string_view text) {
    std::string out;
    for (const std::string& character : graphemes(normalized(text))) {
        const std::u32string characterScalars = scalars(character);
        if (!characterScalars.empty() && (isLetter(characterScalars[0]) || isNumber(characterScalars[0])))
            out += character;
    }
    return out;
}

std::string joinedParts(const std::vector<std::string_view>& parts, std::size_t count) {
    std::string joined;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) joined += '.';
        joined += parts[i];
    }
    return joined;
}

// The applications in `folders` that name no identifier, even read as far as their Info.plist allows.
std::vector<std::string> unidentifiedApps(const std::vector<std::string>& folders) {
    std::vector<std::string> found;
    for (const std::string& folder : folders)
        for (std::string& bundle : appBundles(folder))
            if (!bundleIdentifier(bundle, IdentifierUse::leaveAlone)) found.push_back(std::move(bundle));
    return found;
}

std::string missingAppReason(const std::string& identifier) {
    std::string reason = localized("Aplikace %@ na Macu není");
    if (const auto at = reason.find("%@"); at != std::string::npos) reason.replace(at, 2, identifier);
    return reason;
}

} // namespace

Leftovers AppCatalog::orphans(const std::set<std::string>& known, const std::vector<std::string>& names,
                              const Registered& exists) const {
    // Nothing tells which entries an installed application without an
    // identifier owns: any of them might be its data, so while one is
    // installed nothing is offered at all, and the answer names it.
    if (std::vector<std::string> unidentified = unidentifiedApps(dirs); !unidentified.empty())
        return {{}, std::move(unidentified)};
    std::set<std::string> knownVendors;
    for (const std::string& identifier : known) knownVendors.insert(vendorPrefix(normalized(identifier)));
    std::set<std::string> installedNames;
    for (const std::string& name : names) {
        std::string compact = compacted(name);
        if (graphemes(compact).size() >= kShortestMatchedName) installedNames.insert(std::move(compact));
    }

    // The cheap text tests come first; `exists` asks the system and runs last.
    const auto isLeftover = [&](const std::string& base, const std::string& vendor, const std::string& path) {
        if (base.starts_with("group.") || base.starts_with("com.tolvar.") || base.starts_with("com.user."))
            return false;
        if (ignoredVendors().contains(vendor)) return false;
        const std::vector<std::string_view> parts = nonEmptyPieces(base, ".");
        if (std::ranges::any_of(parts, [&](std::string_view part) { return installedNames.contains(compacted(part)); }))
            return false;
        if (!looksLikeBundleId(base) || !isSpecificBundleId(base)) return false;
        if (knownVendors.contains(vendor)) return false;
        if (exists(base)) return false;
        // A helper named com.vendor.app.agent is no leftover while com.vendor.app is there.
        for (std::size_t count = 3; count < parts.size(); ++count)
            if (exists(joinedParts(parts, count))) return false;
        return guardian.check(path).has_value();
    };

    std::vector<Orphan> groups;
    std::map<std::string, std::size_t> groupIndex;
    const std::string& home = guardian.home();
    for (const LibraryFolder& folder : kLibraryFolders) {
        if (!folder.leftovers) continue;
        const std::string directory = home + "/" + std::string(folder.path);
        for (const std::string& name : folderEntries(directory)) {
            const std::string base = entryBaseName(name);
            const std::string vendor = vendorPrefix(base);
            std::string path = directory + "/" + name;
            if (!isLeftover(base, vendor, path)) continue;
            const auto [slot, added] = groupIndex.try_emplace(vendor, groups.size());
            if (added) groups.push_back({vendor, {}});
            const std::int64_t bytes = measure(path).bytes;
            groups[slot->second].files.push_back({std::move(path), missingAppReason(base), false, bytes});
        }
    }
    std::ranges::stable_sort(groups, [](const Orphan& a, const Orphan& b) { return a.bytes() > b.bytes(); });
    return {std::move(groups), {}};
}

} // namespace velmora
