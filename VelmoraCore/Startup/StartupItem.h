// StartupItem.h: one launchd property list of a login or background item.
//
// A snapshot of what the file says and of launchd's state at the moment it
// was read; identified by its path. Only the user's own agents, with a plain
// label outside com.apple., may be switched (canToggle).
#pragma once

#include <string>

namespace velmora {

struct StartupItem {
    enum class Scope {
        user,        // the user's Library/LaunchAgents
        systemAgent, // the system's LaunchAgents: started at every login
        daemon,      // the system's LaunchDaemons: running in the background
    };

    std::string path;  // folder + "/" + file name
    std::string label; // the launchd label
    // The program followed by its further arguments, joined by single blanks.
    std::string program;
    Scope scope = Scope::user;
    bool runsAtLogin = false;
    bool keepsRunning = false;
    // The program is an absolute path where nothing exists, not even a link.
    bool programMissing = false;
    bool disabled = false; // in the user's GUI domain; user scope only
    bool running = false;  // has a process in the user's launchctl listing

    [[nodiscard]] const std::string& id() const { return path; }
    [[nodiscard]] bool canToggle() const;
    // One or two Czech sentences joined by one blank.
    [[nodiscard]] std::string explanation() const;

    friend bool operator==(const StartupItem&, const StartupItem&) = default;
};

// The scope's Czech title, through the translate hook.
[[nodiscard]] std::string title(StartupItem::Scope scope);

} // namespace velmora
