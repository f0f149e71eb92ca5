// CleanupPlan.h: what a caller asks the engine to remove, and what it plans.
//
// A CleanupRequest names a path, why and where it goes. SafetyCore::prepare()
// answers with a CleanupPlan: the guard-approved, measured PlanItems in
// request order and the RefusedItems. The plan is a value shown to the user
// and handed back to the same engine for execution, once, within 900 seconds;
// execute() answers one ItemResult per item.
#pragma once

#include "Platform/Clock.h"
#include "Platform/Uuid.h"
#include "Safety/ApprovedPath.h"
#include "Safety/LogRecord.h"
#include "Files/Measure.h"
#include "Safety/Refusal.h"
#include "Safety/SafetyError.h"
#include "Safety/TwinProof.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

struct CleanupRequest {
    std::string path;
    std::string reason;  // becomes the journal record's reason
    Destination destination = Destination::quarantine;
    std::optional<TwinProof> twin;  // only for a duplicate: the copy that must stay

    friend bool operator==(const CleanupRequest&, const CleanupRequest&) = default;
};

struct PlanItem {
    Uuid id;  // also the journal operation and the name of its quarantine folder
    ApprovedPath approved;
    std::string reason;
    Destination destination = Destination::quarantine;
    std::optional<TwinProof> twin;
    Measurement measurement;

    friend bool operator==(const PlanItem&, const PlanItem&) = default;
};

struct RefusedItem {
    std::string path;
    Refusal refusal;

    friend bool operator==(const RefusedItem&, const RefusedItem&) = default;
};

struct CleanupPlan {
    Uuid id;
    Date created;
    std::vector<PlanItem> items;
    std::vector<RefusedItem> refused;

    [[nodiscard]] std::int64_t bytes() const;

    friend bool operator==(const CleanupPlan&, const CleanupPlan&) = default;
};

struct ItemResult {
    Uuid id;  // the item's journal operation
    std::string path;
    std::optional<SafetyError> error;  // none: the item was done

    friend bool operator==(const ItemResult&, const ItemResult&) = default;
};

} // namespace velmora
