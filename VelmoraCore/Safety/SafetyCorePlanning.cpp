// Planning: requests become guard-approved, measured plan items.

#include "Safety/SafetyCore.h"

#include "Files/Measure.h"
#include "Safety/ItemWorkers.h"
#include "Safety/StoredItem.h"
#include "Support/PathText.h"
#include "Support/Unicode.h"

#include <exception>
#include <map>
#include <unordered_set>

namespace velmora {
namespace {

// A path in the form the nesting rules compare: its normalised components,
// each after a "/"; the root is the empty text. Two paths are the same item
// when their keys are equal, and one lies inside another when the other's
// key followed by "/" begins it, so the planned items sorted by key keep
// everything inside one item together.
std::string nestingKey(std::string_view path) {
    std::string key;
    for (const std::string& part : pathComponents(normalized(path))) {
        key += '/';
        key += part;
    }
    return key;
}

// The planned items by key. The plan never holds an item inside another, so
// a key's planned ancestor, if any, is found by looking up its own prefixes,
// and the items inside it form one run of the sorted keys.
class PlannedKeys {
public:
    // The planned item that equals or holds the key.
    [[nodiscard]] bool covers(const std::string& key) const {
        if (m_items.empty()) return false;
        for (std::size_t slash = key.find('/', 1); slash != std::string::npos; slash = key.find('/', slash + 1))
            if (m_items.contains(key.substr(0, slash))) return true;
        return m_items.contains(key);
    }

    // Forgets the items inside the key and answers their places in the plan.
    std::vector<std::size_t> takeInside(const std::string& key) {
        const std::string inside = key + '/';
        std::vector<std::size_t> taken;
        auto it = m_items.lower_bound(inside);
        while (it != m_items.end() && it->first.starts_with(inside)) {
            taken.push_back(it->second);
            it = m_items.erase(it);
        }
        return taken;
    }

    void add(std::string key, std::size_t index) { m_items.emplace(std::move(key), index); }

private:
    std::map<std::string, std::size_t> m_items;
};

} // namespace

CleanupPlan SafetyCore::prepare(const std::vector<CleanupRequest>& requests) {
    const std::lock_guard lock(m_mutex);
    CleanupPlan plan;
    // Items folded into a later request leave a hole here; the rest keep request order.
    std::vector<std::optional<PlanItem>> planned;
    planned.reserve(requests.size());
    PlannedKeys keys;
    // Nothing moves while planning, so every folder is read once for all the requests.
    PathGuard::Scope scope = m_guard.scope();
    for (const CleanupRequest& request : requests) {
        auto approved = m_guard.check(request.path, scope);
        if (!approved) {
            plan.refused.push_back(RefusedItem{request.path, approved.error()});
            continue;
        }
        if (request.destination == Destination::trash) {
            if (auto refusal = trashMoveRefusal(approved->path)) {
                plan.refused.push_back(RefusedItem{request.path, *refusal});
                continue;
            }
        }
        // Set aside, it could never be told from a newcomer given its inode;
        // said now, before anyone is asked to confirm what cannot be done.
        if (const auto info = fileInfo(approved->path); info && !isRecognisable(*info)) {
            plan.refused.push_back(RefusedItem{request.path, Refusal::unrecognisable()});
            continue;
        }
        // A request inside (or equal to) a planned item adds nothing; a planned item inside it is covered by it.
        std::string key = nestingKey(approved->path);
        if (keys.covers(key)) continue;
        for (const std::size_t index : keys.takeInside(key)) planned[index].reset();
        keys.add(std::move(key), planned.size());
        planned.emplace_back(PlanItem{Uuid::random(), *approved, request.reason, request.destination, request.twin, {}});
    }

    // The last copy of a duplicate always stays: a twin whose kept copy is
    // planned itself (the same item, or inside a planned item) is refused.
    std::unordered_set<FileIdentity> plannedIdentities;
    plan.items.reserve(planned.size());
    for (const auto& item : planned)
        if (item) plannedIdentities.insert(item->approved.identity);
    for (auto& item : planned) {
        if (!item) continue;
        const auto& twin = item->twin;
        if (twin && (plannedIdentities.contains(twin->keepIdentity) || keys.covers(nestingKey(twin->keep)))) {
            plan.refused.push_back(RefusedItem{item->approved.path, Refusal::lastCopy()});
            continue;
        }
        plan.items.push_back(std::move(*item));
    }

    // Nothing moves while planning, so the items that stay in the plan are
    // measured side by side once all are known.
    std::vector<std::exception_ptr> failures(plan.items.size());
    ItemWorkers measuring(plan.items.size(), [&](std::size_t i) {
        try {
            plan.items[i].measurement = measure(plan.items[i].approved.path);
        } catch (...) {
            failures[i] = std::current_exception();
        }
    });
    measuring.finish();
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);

    plan.id = Uuid::random();
    plan.created = now();
    m_openPlans.insert(plan.id);
    return plan;
}

} // namespace velmora
