// The guard's text rules: what the path text alone decides, never the disk.
#include "Safety/PathGuard.h"

#include "Support/Unicode.h"
#include "Safety/ProtectedPlaces.h"
#include "Support/Localization.h"
#include "Support/PathText.h"

namespace velmora {
namespace {

// hasPathPrefix() over components that are normalised already.
bool within(const std::vector<std::string>& path, const std::vector<std::string>& prefix) {
    if (path.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (path[i] != prefix[i]) return false;
    return true;
}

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

    for (const Place& place : m_protected) {
        if (within(parts, place.parts)) return Refusal::protectedBy(place.text);
        if (within(place.parts, parts)) return Refusal::containsProtected(place.text);
    }
    for (const Place& entry : m_excluded) {
        if (within(parts, entry.parts)) return Refusal::excluded(entry.text);
        if (within(entry.parts, parts)) return Refusal::containsProtected(entry.text);
    }
    for (const std::string& component : pathComponents(path)) {
        if (protectedPlaces::isProtectedPackageExtension(lowercased(pathExtension(component))))
            return Refusal::protectedBy(component);
    }
    if (insideHome) {
        for (const Place& folder : m_appFolders) {
            if (parts.size() <= folder.parts.size() || !within(parts, folder.parts)) continue;
            const std::string& name = parts[folder.parts.size()];
            if (protectedPlaces::isAppleDataName(name)) return Refusal::protectedBy(appleDataText(name));
        }
    }
    if (!zones) return std::nullopt;

    for (const Place& zone : m_zones) {
        if (!within(parts, zone.parts)) continue;
        if (parts.size() == zone.parts.size()) return Refusal::zoneRoot();
        return std::nullopt;
    }
    return Refusal::outsideAllowedZones();
}

} // namespace velmora
