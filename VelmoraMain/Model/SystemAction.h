// SystemAction.h: a privileged action awaiting the system confirmation dialog.
//
// The page builds the action, the dialog shows it, and its confirmation
// hands it to the model, which sends it to the helper. Each action gets a
// fresh identifier when it is built.
#pragma once

#include "Apps/InstalledApp.h"
#include "Platform/FileIdentity.h"
#include "Platform/Uuid.h"
#include "Safety/CleanupPlan.h"
#include "Safety/EntryMark.h"
#include "Safety/LogRecord.h"
#include "Scanners/SystemItem.h"

#include <variant>
#include <vector>

namespace velmora {

struct SystemAction {
    // Put the items into the helper's quarantine.
    struct Remove {
        std::vector<SystemItem> items;
    };
    // Switch a launch daemon; `enabled` is the wanted state.
    struct Toggle {
        SystemItem item;
        bool enabled = false;
    };
    // Delete these items of the helper's quarantine for good.
    struct Purge {
        std::vector<LogRecord> records;
    };
    // Uninstall an application through the helper: the bundle's identity and
    // mark as planned and the plan for its related files.
    struct Uninstall {
        InstalledApp app;
        FileIdentity identity;
        EntryMark mark;
        CleanupPlan plan;
    };
    using Kind = std::variant<Remove, Toggle, Purge, Uninstall>;

    Uuid id = Uuid::random();
    Kind kind;
};

} // namespace velmora
