// Startup.h: the catalogue of the user's login and background items.
//
// items() lists the launchd property lists of the user's agents, the
// system's agents and the system's daemons, with launchd's view of each, and
// never fails: what cannot be read is left out or read as empty. set()
// switches one of the user's own agents through launchctl in the user's GUI
// domain, after a chain of checks, and verifies that launchd took the change.
// It never edits an agent's file. System daemons are switched only by the
// privileged helper. Every folder and the runner are given, so tests use
// throw-away folders and a runner that plays launchctl.
#pragma once

#include "Platform/ProcessRunner.h"
#include "Startup/StartupError.h"
#include "Startup/StartupItem.h"

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct Startup {
    std::string agentsDir; // the user's Library/LaunchAgents
    std::string systemDir; // the system library folder: "/Library" for the app
    ProcessRunner run;

    // agentsDir is home + "/Library/LaunchAgents".
    Startup(const std::string& home, std::string systemDir, ProcessRunner run);

    // The user's agents, then the system's agents, then its daemons, each in
    // name order. Runs launchctl twice.
    [[nodiscard]] std::vector<StartupItem> items() const;

    // Switches the item on (enabled) or off; throws StartupError.
    void set(const StartupItem& item, bool enabled) const;
};

} // namespace velmora
