/*
 * Collects bundle paths by walking an applications folder through open descriptors, and collects
 * identifiers by reading the property lists of one bundle and its embedded components. The two
 * halves share no state: a path that appBundles() yields can be handed to embeddedIdentifiers().
 * Whatever cannot be opened or listed is skipped, so a short answer does not show whether
 * something failed.
 */
#include "Apps/AppBundles.h"

#include "Files/FolderEntries.h"
#include "Platform/UniqueFd.h"
#include "Files/DirectoryTree.h"
#include "Platform/FileInfo.h"
#include "Apps/InfoPlist.h"

#include <fcntl.h>

#include <array>
#include <string_view>

namespace velmora {
namespace {

constexpr std::string_view kBundleSuffix = ".app";

void addIdentifier(const std::string& bundlePath, IdentifierUse use, std::set<std::string>& identifiers) {
    if (auto identifier = bundleIdentifier(bundlePath, use)) identifiers.insert(std::move(*identifier));
}

} // namespace

std::vector<std::string> appBundles(const std::string& folder) {
    std::vector<std::string> bundles;
    // No O_NOFOLLOW here: the starting folder itself may be a link, unlike the entries met inside
    // it. O_DIRECTORY makes the open fail for anything but a folder.
    const UniqueFd directory{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC)};
    if (!directory) return bundles;
    const auto names = directoryEntries(directory.get());
    if (!names) return bundles;
    for (const std::string& name : *names) {
        if (name.starts_with('.')) continue;
        // Examined and entered relative to the listed folder, never following a
        // link: an entry swapped for a link after the listing cannot lead elsewhere.
        const auto info = fileInfo(directory.get(), name);
        if (!info || !info->isDirectory) continue;
        const std::string path = folder + "/" + name;
        // A bundle is taken as a whole and not entered, so an ".app" nested inside another is not
        // listed.
        if (name.ends_with(kBundleSuffix)) {
            bundles.push_back(path);
            continue;
        }
        const UniqueFd sub = openChildDirectory(directory.get(), name);
        if (!sub) continue;
        // value_or() hands the loop a vector of its own that lives until the loop ends. Inner
        // names are tested by suffix only: "Foo.app" in "Utilities" gives folder +
        // "/Utilities/Foo.app".
        for (const std::string& inner : directoryEntries(sub.get()).value_or(std::vector<std::string>{}))
            if (inner.ends_with(kBundleSuffix)) bundles.push_back(path + "/" + inner);
    }
    return bundles;
}

std::set<std::string> embeddedIdentifiers(const std::string& bundlePath, IdentifierUse use) {
    std::set<std::string> identifiers;
    addIdentifier(bundlePath, use, identifiers);
    static constexpr std::array<std::string_view, 4> kComponentFolders{
        "Contents/XPCServices", "Contents/Library/LoginItems", "Contents/PlugIns", "Contents/Frameworks"};
    for (const std::string_view sub : kComponentFolders) {
        const std::string folder = bundlePath + "/" + std::string(sub);
        // Entries are tried whatever their suffix, since components are not only ".app" bundles;
        // one without a readable identifier adds nothing, and repeats collapse in the set.
        for (const std::string& entry : folderEntries(folder)) addIdentifier(folder + "/" + entry, use, identifiers);
    }
    return identifiers;
}

} // namespace velmora
