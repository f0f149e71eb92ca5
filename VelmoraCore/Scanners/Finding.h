// Finding.h: one removable item that the junk scan found.
//
// A Finding carries the guard-approved path, the localised texts and the
// level and destination of the rule that found it, the applications that
// must not run while it is removed, its size at scan time and whether it
// can be set aside at all. It is a value; it turns into a CleanupRequest
// when the user chooses to remove it.
#pragma once

#include "Safety/CleanupPlan.h"
#include "Safety/LogRecord.h"
#include "Files/Measure.h"
#include "Scanners/Rule.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace velmora {

struct Finding {
    std::string path;  // as the guard approved it; also the finding's identity
    std::string why;
    std::string effect;
    std::string category;
    Level level = Level::review;
    Destination destination = Destination::quarantine;
    std::vector<std::string> mustBeClosed;  // bundle identifiers, in rule order
    Measurement measurement;
    // Its file system keeps neither a birth nor a generation for it, so once
    // set aside it could never be told from a newcomer (Safety/StoredItem.h):
    // the engine refuses it, and nothing offers it as ready to go.
    bool unmarked = false;

    [[nodiscard]] const std::string& id() const { return path; }
    [[nodiscard]] std::string name() const;
    // Removal of the item: its reason is `why`; never a duplicate proof.
    [[nodiscard]] CleanupRequest request() const;
    // The `mustBeClosed` identifiers that a running application blocks, in
    // order: an identifier is blocked by itself, by an identifier below it
    // (com.example.app by com.example.app.agent) and by one above it
    // (com.example.app by com.example). Letter case counts.
    [[nodiscard]] std::vector<std::string> blockers(const std::unordered_set<std::string>& running) const;

    friend bool operator==(const Finding&, const Finding&) = default;
};

} // namespace velmora
