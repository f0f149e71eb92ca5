/*
 * Removes an application's tiles from the Dock's lists once its bundle is gone. Dock::remove()
 * reads each list from the DockStore, lets tileMatches() judge every tile, and saves the changed
 * lists in a single call at the end. A tile's URL is decoded to a path and standardized before
 * comparison, so different spellings of one location agree. The bundle must be removed first:
 * while it is still present, nothing is touched.
 */
#include "Apps/Dock.h"

#include "Support/Unicode.h"
#include "Platform/FileInfo.h"

#include <array>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

namespace velmora {
namespace {

constexpr std::array<std::string_view, 2> kTileLists{"persistent-apps", "recent-apps"};

const PlistDictionary* dictionaryAt(const PlistDictionary& dictionary, std::string_view key) {
    const auto found = dictionary.find(key);
    return found == dictionary.end() ? nullptr : found->second.dictionary();
}

// Returns -1 for anything but a hex digit, which the caller turns into a rejected URL.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The percent-decoded path of a "file:" URL ("file:///Applications/Foo.app/",
// "file://localhost/..."); nothing for another scheme, a text without one, a
// malformed escape or an escaped NUL, which no path can hold.
std::optional<std::string> fileUrlPath(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || lowercased(text.substr(0, colon)) != "file") return std::nullopt;
    std::string_view rest = text.substr(colon + 1);
    // Query and fragment are cut before decoding, so an escaped "%3F" or "%23" stays part of the
    // path.
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (rest.starts_with("//")) {
        // The search starts after the two slashes and so skips the host, whatever it is:
        // "//localhost/Applications" leaves "/Applications". A host with no path leaves an empty
        // text.
        const std::size_t slash = rest.find('/', 2);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
    }
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        // Both digits must lie inside the text: "%4" at the end has i + 2 equal to the size and is
        // rejected.
        if (i + 2 >= rest.size()) return std::nullopt;
        const int high = hexDigit(rest[i + 1]), low = hexDigit(rest[i + 2]);
        if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
        // "%20" gives 2 * 16 + 0 = 32, a space. Escapes are decoded byte by byte, so a multi-byte
        // UTF-8 character is reassembled in `path`.
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return path;
}

// Foundation's standardizingPath, lexically: a leading "~" becomes the home
// folder, "." components go, ".." takes the component before it away (never
// above the root), and repeated and trailing slashes go.
std::string standardizingPath(std::string_view path) {
    std::string expanded(path);
    // Forms such as "~name" are not expanded, and without a usable HOME the tilde stays an
    // ordinary component.
    if (path == "~" || path.starts_with("~/")) {
        if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
            expanded = std::string(home) + std::string(path.substr(1));
    }
    const bool absolute = expanded.starts_with('/');
    // The parts are views into `expanded`, which must not change until `out` is built.
    std::vector<std::string_view> parts;
    std::string_view rest = expanded;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // "a/../b" becomes "b", but a relative "../../a" keeps both leading "..", as nothing
            // before them can be taken away. For an absolute path the next test drops them:
            // "/../a" becomes "/a".
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
                continue;
            }
            if (absolute) continue;
        }
        parts.push_back(part);
    }
    std::string out = absolute ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += '/';
        out += parts[i];
    }
    return out;
}

// The location decides first. The identifier is a fallback for a tile that points to another
// place, and counts only when nothing exists there or the place is in the Trash.
bool tileMatches(const DockTile& tile, const std::string& appPath, const std::string& bundleId,
                 const Dock::Exists& exists) {
    const PlistDictionary* tileData = dictionaryAt(tile, "tile-data");
    const PlistDictionary* fileData = tileData == nullptr ? nullptr : dictionaryAt(*tileData, "file-data");
    if (fileData == nullptr) return false;
    const auto url = textValue(*fileData, "_CFURLString");
    if (!url) return false;
    std::optional<std::string> tilePath = fileUrlPath(*url);
    if (!tilePath) {
        // A plain absolute path is accepted in place of a URL; a URL of another scheme or with a
        // malformed escape fails here, since it does not begin with a slash.
        if (!url->starts_with('/')) return false;
        tilePath = *url;
    }
    const std::string standard = standardizingPath(*tilePath);
    if (normalized(standard) == normalized(standardizingPath(appPath))) return true;

    const auto identifier = textValue(*tileData, "bundle-identifier");
    if (!identifier || normalized(*identifier) != normalized(bundleId)) return false;
    // Another copy of the same application that is still in place keeps its tile.
    return !exists(standard) || standard.find("/.Trash/") != std::string::npos;
}

} // namespace

int Dock::remove(const std::string& app, const std::string& bundleId, DockStore& from, const Exists& exists) {
    // Calling an empty std::function would throw, so a missing test is replaced by a look at the
    // file system.
    const Exists present = exists ? exists : [](const std::string& path) { return fileInfo(path).has_value(); };
    if (present(app)) return 0;

    std::map<std::string, DockTiles> changed;
    int removed = 0;
    for (const std::string_view key : kTileLists) {
        DockTiles kept;
        int dropped = 0;
        for (DockTile& tile : from.tiles(std::string(key))) {
            if (tileMatches(tile, app, bundleId, present))
                ++dropped;
            else
                kept.push_back(std::move(tile));
        }
        // Lists that lost no tile stay out of `changed`, so save() is handed only those that
        // differ.
        if (dropped == 0) continue;
        changed.emplace(key, std::move(kept));
        removed += dropped;
    }
    // With nothing removed, save() is not called. A failed save reports 0, so a positive count
    // means the store accepted the change.
    if (removed > 0 && !from.save(changed)) return 0;
    return removed;
}

} // namespace velmora
