/*
 * Keeps the fixed names that the path rules compare with, as ordered lists and as sets for exact
 * lookup. Each table is a function-local static, built on the first call and returned by
 * reference, so later calls share it. The two sets stay private behind yes-or-no tests, while the
 * lists are handed out whole. The tests are case-sensitive, so callers must pass lower-case text.
 */
#include "Safety/ProtectedPlaces.h"

#include <string>
#include <unordered_set>

namespace velmora::protectedPlaces {
namespace {

const std::unordered_set<std::string_view>& packageExtensions() {
    // The set holds views, not strings, so each entry must be a literal or other text that
    // outlives the set. Entries are lower-case and carry no dot: `PhotosLibrary` is found only
    // once the caller has lowercased it.
    static const std::unordered_set<std::string_view> set{
        "photoslibrary", "photolibrary", "musiclibrary", "tvlibrary", "imovielibrary", "fcpbundle",
        "backupbundle",  "sparsebundle", "keychain",     "keychain-db", "logicx",      "band"};
    return set;
}

const std::unordered_set<std::string_view>& appleDataNames() {
    // These match a whole name only: `knowledge` is found, `knowledgebase` is not.
    static const std::unordered_set<std::string_view> set{
        "cloudkit", "passkit", "familycircled", "geoservices",      "gamekit",       "askpermissiond",
        "homed",    "icloudmailagent", "syncservices", "identityservices", "callhistorydb", "knowledge"};
    return set;
}

} // namespace

const std::vector<std::string>& zoneNames() {
    // A zone may hold protected places, as `Library/Application Support` holds `AddressBook`.
    // protectionRefusal() tests the protected places first, so they stay refused.
    static const std::vector<std::string> list{
        "Library/Caches",       "Library/Logs",        "Library/Application Support",
        "Library/Preferences",  "Library/Containers",  "Library/Group Containers",
        "Library/Saved Application State", "Library/HTTPStorages", "Library/WebKit",
        "Library/Application Scripts",     "Library/LaunchAgents", "Library/Developer",
        "Downloads",            "Applications",        ".Trash",
        ".cache",               ".npm/_cacache"};
    return list;
}

const std::vector<std::string>& protectedHome() {
    // An entry covers itself and what lies below it, by whole components. `.claude` therefore does
    // not cover `.claude.json`, which needs its own entry.
    static const std::vector<std::string> list{
        "Documents",
        "Desktop",
        "Pictures",
        "Movies",
        "Music",
        "Public",
        "Library/Mobile Documents",
        "Library/CloudStorage",
        "Library/Mail",
        "Library/Messages",
        "Library/Keychains",
        "Library/Safari",
        "Library/Calendars",
        "Library/Contacts",
        "Library/Reminders",
        "Library/Photos",
        "Library/Accounts",
        "Library/Passes",
        "Library/IdentityServices",
        "Library/Biome",
        "Library/Metadata",
        "Library/Cookies",
        "Library/Application Support/AddressBook",
        "Library/Application Support/MobileSync",
        "Library/Application Support/CallHistoryDB",
        "Library/Application Support/CloudDocs",
        "Library/Application Support/Knowledge",
        "Library/Application Support/FileProvider",
        "Library/Application Support/Velmora",
        "Library/Application Support/Claude",
        "Library/Preferences/.GlobalPreferences.plist",
        "Library/Developer/Xcode/UserData",
        "Library/Developer/Xcode/Archives",
        "Library/Containers/com.docker.docker",
        "Library/Group Containers/group.com.docker",
        ".ssh",
        ".gnupg",
        ".aws",
        ".config",
        ".kube",
        ".docker",
        ".claude",
        ".claude.json",
        "Developer",
    };
    return list;
}

const std::vector<std::string>& protectedSystem() {
    // On macOS `/etc` is a link to `/private/etc`. The text rules do not follow links, so both
    // spellings are listed.
    static const std::vector<std::string> list{"/System",  "/usr",   "/bin",  "/sbin",   "/etc",
                                               "/private/etc", "/private/var/db", "/Library", "/Volumes",
                                               "/cores",   "/dev",   "/Network", "/opt", "/Users/Shared"};
    return list;
}

bool isProtectedPackageExtension(std::string_view lowerCaseExtension) {
    return packageExtensions().contains(lowerCaseExtension);
}

const std::vector<std::string>& appLibraryFolders() {
    // `Downloads` is a zone but is not listed here, so a file `apple-pie.txt` in it is not taken
    // for Apple's data.
    static const std::vector<std::string> list{
        "Library/Caches",       "Library/Application Support", "Library/Preferences",
        "Library/Containers",   "Library/Group Containers",    "Library/HTTPStorages",
        "Library/WebKit",       "Library/Application Scripts", "Library/LaunchAgents",
        "Library/Saved Application State"};
    return list;
}

bool isAppleDataName(std::string_view name) {
    // The closing dot keeps `com.applepie.app` from matching the first prefix. The last test finds
    // the marker behind some other prefix, as in `team.com.apple.notes`.
    return name.starts_with("com.apple.") || name.starts_with("group.com.apple.") || name.starts_with("apple") ||
           appleDataNames().contains(name) || name.find(".com.apple.") != std::string_view::npos;
}

} // namespace velmora::protectedPlaces
