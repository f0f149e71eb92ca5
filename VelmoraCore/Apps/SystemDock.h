// SystemDock.h: the Dock's preferences of the user, as the Dock itself keeps them.
//
// The lists live in home + "/Library/Preferences/com.apple.dock.plist". The
// file is read with the bounded property-list reader and never through a
// symbolic link. save() reads the file again, replaces only the given keys,
// keeps every other setting, writes the result atomically (as an XML
// property list, see PropertyListWriter.h) and then restarts the Dock with
// "/usr/bin/killall Dock" through the runner, ignoring its outcome. A file
// that exists but cannot be read, is no dictionary or holds a value that
// cannot be written back exactly (an integer above INT64_MAX, text XML
// cannot carry) is never overwritten: save() answers false, nothing is
// written and the Dock is not restarted. Nothing here throws.
#pragma once

#include "Apps/DockStore.h"
#include "Platform/ProcessRunner.h"

#include <string>

namespace velmora {

class SystemDock final : public DockStore {
public:
    explicit SystemDock(const std::string& home, ProcessRunner runner = systemRunner);

    [[nodiscard]] DockTiles tiles(const std::string& key) override;
    [[nodiscard]] bool save(const std::map<std::string, DockTiles>& lists) override;

    [[nodiscard]] const std::string& preferencesPath() const { return m_path; }

private:
    std::string m_path;
    ProcessRunner m_runner;
};

} // namespace velmora
