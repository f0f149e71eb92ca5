// SystemCatalog.h: the system-wide items of one system root, for the system page.
//
// items() lists the launch daemons, launch agents, privileged helper tools,
// caches and logs under root + "/Library", keeps what the system guard
// approves (and launchd property lists the user may not read, which the
// guard cannot examine), leaves out whatever touches the never-delete list,
// names each item's owner among the installed applications and measures it.
// It only reads, never throws and asks launchd once, through the runner,
// which daemons are switched off. The result is advisory: the helper checks
// every item again before it acts on it, and sets aside only the entry that
// still has the identity and bears the mark seen here.
#pragma once

#include "Apps/InstalledApp.h"
#include "Platform/ProcessRunner.h"
#include "Scanners/SystemItem.h"

#include <string>
#include <vector>

namespace velmora {

struct SystemCatalog {
    // Put in front of every zone folder: empty for the real system, a sandbox folder in tests.
    std::string root;

    // Zone by zone (daemons, agents, tools, caches, logs), each in the plain
    // text order of the entry names; a folder that cannot be listed gives nothing.
    [[nodiscard]] std::vector<SystemItem> items(const std::vector<InstalledApp>& apps,
                                                const std::vector<std::string>& exclusions,
                                                const ProcessRunner& run) const;
};

} // namespace velmora
