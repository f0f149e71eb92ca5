#include "Apps/SystemDock.h"

#include "Platform/PropertyListWriter.h"

#include <fcntl.h>

#include <system_error>

namespace velmora {
namespace {

constexpr std::string_view kPreferences = "/Library/Preferences/com.apple.dock.plist";
// Preferences hold the user's settings and are the user's alone.
constexpr mode_t kPreferencesMode = 0600;

// The file's top-level dictionary; an empty one when there is no file yet;
// nothing when a file is there that cannot be read, parsed or is no dictionary.
std::optional<PlistDictionary> readPreferences(const std::string& path) {
    const auto bytes = readRegularFile(AT_FDCWD, path, kPlistReadLimit, FinalLink::refuse);
    if (!bytes) {
        if (bytes.error() == std::errc::no_such_file_or_directory) return PlistDictionary{};
        return std::nullopt;
    }
    auto value = parsePropertyList(*bytes);
    if (!value || value->dictionary() == nullptr) return std::nullopt;
    return std::get<PlistDictionary>(std::move(value->value));
}

} // namespace

SystemDock::SystemDock(const std::string& home, ProcessRunner runner)
    : m_path(home + std::string(kPreferences)), m_runner(std::move(runner)) {}

DockTiles SystemDock::tiles(const std::string& key) {
    const auto preferences = readPreferences(m_path);
    if (!preferences) return {};
    const auto found = preferences->find(key);
    if (found == preferences->end() || found->second.array() == nullptr) return {};
    DockTiles tiles;
    for (const PlistValue& item : *found->second.array()) {
        // A list holding anything but dictionaries is not one the Dock wrote: it reads as empty.
        if (item.dictionary() == nullptr) return {};
        tiles.push_back(*item.dictionary());
    }
    return tiles;
}

bool SystemDock::save(const std::map<std::string, DockTiles>& lists) {
    auto preferences = readPreferences(m_path);
    if (!preferences) return false;
    for (const auto& [key, tiles] : lists) {
        PlistValue::Array array;
        array.reserve(tiles.size());
        for (const DockTile& tile : tiles) array.push_back(PlistValue{tile});
        (*preferences)[key] = PlistValue{std::move(array)};
    }
    try {
        writePropertyList(m_path, PlistValue{std::move(*preferences)}, kPreferencesMode);
    } catch (const std::system_error&) {
        // Not written, also when a value could not be written back exactly:
        // the Dock keeps showing what its file still says.
        return false;
    }
    (void)m_runner("/usr/bin/killall", {"Dock"});
    return true;
}

} // namespace velmora
