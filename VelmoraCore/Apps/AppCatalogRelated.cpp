// The files of one installed application in the user's Library, found by name.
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

#include <algorithm>

namespace velmora {
namespace {

// Source texts for the reasons shown with each file; Collector::add() passes them through
// localized() before storing them.
constexpr std::string_view kSameIdentifier = "Stejný identifikátor";
constexpr std::string_view kApplicationData = "Data aplikace (nastavení, zprávy, projekty). Zkontroluj.";
constexpr std::string_view kComponent = "Součást aplikace";
constexpr std::string_view kSimilarIdentifier = "Podobný identifikátor, může patřit jiné aplikaci";
constexpr std::string_view kNameOnly = "Shoduje se jen jméno, zkontroluj";
constexpr std::string_view kGroupContainer = "Sdílená složka, může ji používat i jiná aplikace";

// Gathers the accepted entries of one search. Holding the duplicate test, the guard and the
// measuring in one place means no branch of related() can add a path that skipped them.
class Collector {
public:
    explicit Collector(const PathGuard& guardian) : m_guardian(guardian) {}

    // The first reason given for a path wins; a later add of the same path is dropped. Measuring
    // comes last, so only entries that pass the guard are measured, and before the move, which
    // empties `path`.
    void add(std::string path, std::string_view reason, bool certain) {
        if (std::ranges::any_of(m_files, [&](const RelatedFile& file) { return file.path == path; })) return;
        if (!m_guardian.check(path)) return;
        const std::int64_t bytes = measure(path).bytes;
        m_files.push_back({std::move(path), localized(reason), certain, bytes});
    }

    // Callable only on an expiring collector because it moves the list out. A certain 5 MB file
    // precedes an uncertain 900 MB one; entries equal in both keep the order they were found in.
    std::vector<RelatedFile> sorted() && {
        std::ranges::stable_sort(m_files, [](const RelatedFile& a, const RelatedFile& b) {
            if (a.certain != b.certain) return a.certain;
            return a.bytes > b.bytes;
        });
        return std::move(m_files);
    }

private:
    // Borrowed, so the guard must outlive the collector; related() passes the catalog's own.
    const PathGuard& m_guardian;
    std::vector<RelatedFile> m_files;
};

} // namespace

std::vector<RelatedFile> AppCatalog::related(const InstalledApp& app, const std::vector<InstalledApp>& others) const {
    // Files are offered by the identifier only while the bundle's Info.plist,
    // read whole, names it; otherwise the application is matched by its name
    // alone, as one without a specific identifier is (see IdentifierUse).
    const bool namedWhole = bundleIdentifier(app.path, IdentifierUse::offerForRemoval) == app.bundleId;
    // An empty optional equals no string, not even an empty one, so a list that names nothing
    // leaves `id` empty just as a differing identifier does.
    const std::string id = namedWhole ? normalized(app.bundleId) : std::string();
    const std::string appName = normalized(app.name);

    std::vector<std::string> otherIds;
    std::set<std::string> otherNames;
    for (const InstalledApp& other : others) {
        // `others` may contain the application itself. Without this skip its own identifier would
        // count as shared and end the search with nothing, and its own name would block matching
        // by name.
        if (other.path == app.path) continue;
        std::string otherId = normalized(other.bundleId);
        // Files of a shared identifier could be either application's: they are
        // attributed to nobody. Bundles whose Info.plist names none share nothing.
        if (!id.empty() && otherId == id) return {};
        otherIds.push_back(std::move(otherId));
        otherNames.insert(normalized(other.name));
    }

    std::set<std::string> components;
    for (const std::string& component : embeddedIdentifiers(app.path, IdentifierUse::offerForRemoval))
        components.insert(normalized(component));

    const bool specific = isSpecificBundleId(id);
    // The closing dot keeps "com.acme.app" from claiming entries of "com.acme.apple".
    const std::string idDot = id + ".";
    // Length is counted in graphemes, so an accented letter counts once. A name another
    // application also bears is not used, as its entries could be either one's.
    const bool nameMatches = graphemes(appName).size() >= kShortestMatchedName && !otherNames.contains(appName);
    // An identifier that extends this one belongs to another installed
    // application (a separately installed companion, say), with all below it.
    const auto belongsToOther = [&](const std::string& base) {
        // With `id` "com.acme.app" and another application "com.acme.app.helper", the base
        // "com.acme.app.helper.cache" is the other's, while "com.acme.app.helpers" is not.
        return std::ranges::any_of(otherIds, [&](const std::string& other) {
            return other.starts_with(idDot) && (base == other || base.starts_with(other + "."));
        });
    };

    Collector found(guardian);
    const std::string& home = guardian.home();
    for (const LibraryFolder& folder : kLibraryFolders) {
        const std::string directory = home + "/" + std::string(folder.path);
        for (const std::string& name : folderEntries(directory)) {
            const std::string base = entryBaseName(name);
            std::string path = directory + "/" + name;
            // An exact match is certain except in a data folder, where the user's own work may lie
            // and the reason asks for a check.
            if (specific && base == id) {
                found.add(std::move(path), folder.dataFolder ? kApplicationData : kSameIdentifier, !folder.dataFolder);
            } else if (specific && base.starts_with(idDot)) {
                // Tested before the components, so an identifier that is both embedded here and
                // installed separately goes to the separate application.
                if (belongsToOther(base)) continue;
                // Components must match exactly: a name that merely extends a component's
                // identifier falls to the uncertain case below.
                if (components.contains(base) || base == id + ".shipit")
                    found.add(std::move(path), kComponent, !folder.dataFolder);
                else
                    found.add(std::move(path), kSimilarIdentifier, false);
            } else if (nameMatches && folder.nameMatch && base == appName) {
                // Reached also when the identifier is specific but did not match this entry. A
                // name alone proves little, so it is never marked certain.
                found.add(std::move(path), kNameOnly, false);
            }
        }
    }

    if (specific) {
        const std::string directory = home + "/Library/Group Containers";
        // Group containers put a prefix before the identifier, so the whole folder name is
        // compared by its ending: "TEAM.com.acme.app" matches "com.acme.app". Folding serves the
        // comparison only; the path keeps the name as listed.
        for (const std::string& name : folderEntries(directory)) {
            const std::string folded = normalized(name);
            if (folded == "group." + id || folded.ends_with("." + id))
                found.add(directory + "/" + name, kGroupContainer, false);
        }
    }
    return std::move(found).sorted();
}

} // namespace velmora
