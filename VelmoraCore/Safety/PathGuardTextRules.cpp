// The guard's text rules: what the path text alone decides, never the disk.
#include "Safety/PathGuard.h"

#include "Support/Unicode.h"
#include "Safety/ProtectedPlaces.h"
#include "Support/Localization.h"
#include "Support/PathText.h"
#include "Support/TextPieces.h"

namespace velmora {
namespace {

// hasPathPrefix() over components that are normalised already, the first
// `known` of them known to be equal.
bool within(const std::vector<std::string>& path, const std::vector<std::string>& prefix, std::size_t known = 0) {
    // A path equal to the prefix counts as within it. This test also keeps the loop from reading
    // past the end of `path`.
    if (path.size() < prefix.size()) return false;
    for (std::size_t i = known; i < prefix.size(); ++i)
        if (path[i] != prefix[i]) return false;
    return true;
}

// A translation without `%@` is used as it stands, so the name is then left out.
std::string appleDataText(const std::string& name) {
    const std::string translated = localized("data systému Apple (%@)");
    const auto at = translated.find("%@");
    if (at == std::string::npos) return translated;
    return translated.substr(0, at) + name + translated.substr(at + 2);
}

} // namespace

std::vector<std::string> PathGuard::protectedPaths() const {
    std::vector<std::string> paths;
    paths.reserve(m_protected.size());
    for (const Place& place : m_protected) paths.push_back(place.text);
    return paths;
}

const std::vector<std::string>& PathGuard::zoneNames() { return protectedPlaces::zoneNames(); }
const std::vector<std::string>& PathGuard::protectedHome() { return protectedPlaces::protectedHome(); }
const std::vector<std::string>& PathGuard::protectedSystem() { return protectedPlaces::protectedSystem(); }

std::optional<Refusal> PathGuard::quickRefusal(const std::string& path) const { return protectionRefusal(path, true); }

std::optional<Refusal> PathGuard::protectionRefusal(const std::string& path, bool zones) const {
    const std::vector<std::string> parts = pathComponents(normalized(path));
    const bool insideHome = within(parts, m_homeParts);
    // A path inside the home shares the home's parts with every place under
    // it; a path outside it lies inside none of them.
    const auto known = [&](const Place& place) { return place.underHome && insideHome ? m_homeParts.size() : 0; };
    const auto inside = [&](const Place& place) {
        return (insideHome || !place.underHome) && within(parts, place.parts, known(place));
    };

    for (const Place& place : m_protected) {
        if (inside(place)) return Refusal::protectedBy(place.text);
        // The path lies above the place, so acting on it would take the place along. This has to
        // run for a path outside the home too: with a home of `/Users/me`, `/Users` holds the
        // home's places without being inside it.
        if (within(place.parts, parts, known(place))) return Refusal::containsProtected(place.text);
    }
    for (const Place& entry : m_excluded) {
        if (inside(entry)) return Refusal::excluded(entry.text);
        if (within(entry.parts, parts, known(entry))) return Refusal::containsProtected(entry.text);
    }
    // Every component counts, so a file deep inside `Trip.PhotosLibrary` is refused under that
    // folder's name. Splitting the raw path keeps the caller's spelling for the refusal, hence the
    // lowercasing here.
    for (const std::string_view component : nonEmptyPieces(path, "/")) {
        if (component.find('.') == std::string_view::npos) continue;  // no extension
        if (protectedPlaces::isProtectedPackageExtension(lowercased(pathExtension(component))))
            return Refusal::protectedBy(std::string(component));
    }
    if (insideHome) {
        for (const Place& folder : m_appFolders) {
            // A path no longer than the folder has no entry name to test, and the index below
            // would run past its end. With a home of two components `Library/Caches` has four, so
            // `parts[4]` is the entry directly in it, and anything deeper is judged by that name.
            if (parts.size() <= folder.parts.size() || !inside(folder)) continue;
            const std::string& name = parts[folder.parts.size()];
            if (protectedPlaces::isAppleDataName(name)) return Refusal::protectedBy(appleDataText(name));
        }
    }
    if (!zones) return std::nullopt;

    // Reached only when no rule above refused, so a zone never opens up a protected place inside
    // it. Being inside with the same number of components means the path is the zone itself.
    for (const Place& zone : m_zones) {
        if (!inside(zone)) continue;
        if (parts.size() == zone.parts.size()) return Refusal::zoneRoot();
        return std::nullopt;
    }
    return Refusal::outsideAllowedZones();
}

} // namespace velmora
