// Planning: requests become guard-approved, measured plan items.

#include "Safety/SafetyCore.h"

#include "Support/PathText.h"

#include <algorithm>

namespace velmora {
namespace {

// The twin's kept copy is planned itself: the same item, or inside a planned item.
bool keptCopyPlanned(const TwinProof& twin, const std::vector<PlanItem>& planned) {
    return std::ranges::any_of(planned, [&](const PlanItem& other) {
        return other.approved.identity == twin.keepIdentity || hasPathPrefix(twin.keep, other.approved.path);
    });
}

} // namespace

CleanupPlan SafetyCore::prepare(const std::vector<CleanupRequest>& requests) {
    const std::lock_guard lock(m_mutex);
    CleanupPlan plan;
    for (const CleanupRequest& request : requests) {
        auto approved = m_guard.check(request.path);
        if (!approved) {
            plan.refused.push_back(RefusedItem{request.path, approved.error()});
            continue;
        }
        const std::string& path = approved->path;
        // A request inside (or equal to) a planned item adds nothing; a planned item inside it is covered by it.
        if (std::ranges::any_of(plan.items, [&](const PlanItem& item) { return hasPathPrefix(path, item.approved.path); }))
            continue;
        std::erase_if(plan.items, [&](const PlanItem& item) { return hasPathPrefix(item.approved.path, path); });
        plan.items.push_back(PlanItem{Uuid::random(), *approved, request.reason, request.destination, request.twin,
                                      measure(path)});
    }

    // The last copy of a duplicate always stays.
    const std::vector<PlanItem> snapshot = plan.items;
    std::erase_if(plan.items, [&](const PlanItem& item) {
        if (!item.twin || !keptCopyPlanned(*item.twin, snapshot)) return false;
        plan.refused.push_back(RefusedItem{item.approved.path, Refusal::lastCopy()});
        return true;
    });

    plan.id = Uuid::random();
    plan.created = now();
    m_openPlans.insert(plan.id);
    return plan;
}

} // namespace velmora
