// Planning: requests become guard-approved, measured plan items.

#include "Safety/SafetyCore.h"

#include "Files/Measure.h"
#include "Safety/ItemWorkers.h"
#include "Safety/EntryMark.h"
#include "Support/PathText.h"
#include "Support/Unicode.h"

#include <exception>
#include <expected>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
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
    [[nodiscard]] bool covers(std::string_view key) const {
        if (m_items.empty()) return false;
        for (std::size_t slash = key.find('/', 1); slash != std::string_view::npos; slash = key.find('/', slash + 1))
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
    std::map<std::string, std::size_t, std::less<>> m_items;
};

// The requests' places grouped by the folder their text names, each group
// in request order: the guard looks at one folder's items through one
// descriptor.
std::vector<std::vector<std::size_t>> byFolder(const std::vector<CleanupRequest>& requests) {
    std::vector<std::vector<std::size_t>> groups;
    std::unordered_map<std::string, std::size_t> groupOf;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const auto [at, added] = groupOf.try_emplace(parentPath(requests[i].path), groups.size());
        if (added) groups.emplace_back();
        groups[at->second].push_back(i);
    }
    return groups;
}

// What the guard (and, for a Trash move, the Trash rule) answered of one
// request, with the approved path's nesting key and the id it has should
// it become a plan item.
struct RequestLook {
    std::expected<ApprovedPath, Refusal> approved{std::unexpect, Refusal::missing()};
    std::string key;
    Uuid id;
};

} // namespace

CleanupPlan SafetyCore::prepare(const std::vector<CleanupRequest>& requests) {
    const std::lock_guard lock(m_mutex);
    CleanupPlan plan;

    // Nothing moves while planning, so the guard looks at the requests side
    // by side, one folder's at a time, each thread with its own copy of one
    // scope: every folder is read once for all the requests.
    std::vector<RequestLook> looks(requests.size());
    const std::vector<std::vector<std::size_t>> folders = byFolder(requests);
    const PathGuard::Scope started = m_guard.scope();
    std::mutex idleMutex;
    std::vector<PathGuard::Scope> idle;
    std::vector<std::exception_ptr> lookFailures(folders.size());
    ItemWorkers looking(folders.size(), [&](std::size_t f) {
        try {
            std::optional<PathGuard::Scope> scope;
            {
                const std::lock_guard taking(idleMutex);
                if (idle.empty()) {
                    scope.emplace(started);
                } else {
                    scope.emplace(std::move(idle.back()));
                    idle.pop_back();
                }
            }
            for (const std::size_t i : folders[f]) {
                RequestLook& look = looks[i];
                look.approved = m_guard.check(requests[i].path, *scope);
                if (!look.approved) continue;
                if (requests[i].destination == Destination::trash) {
                    if (auto refusal = trashMoveRefusal(look.approved->path)) {
                        look.approved = std::unexpected(*refusal);
                        continue;
                    }
                }
                look.key = nestingKey(look.approved->path);
                look.id = Uuid::random();
            }
            const std::lock_guard giving(idleMutex);
            idle.push_back(std::move(*scope));
        } catch (...) {
            lookFailures[f] = std::current_exception();
        }
    });
    looking.finish();
    for (const std::exception_ptr& failure : lookFailures)
        if (failure) std::rethrow_exception(failure);

    // The nested requests fold first, in request order: a request inside (or
    // equal to) a planned item adds nothing; a planned item inside it is
    // covered by it. An entry without a mark could never be told from a
    // newcomer given its inode, so it is never an item of its own; it goes
    // with a planned folder that holds it, and only otherwise is it refused,
    // said now, before anyone is asked to confirm what cannot be done.
    std::vector<std::optional<Refusal>> refusals(requests.size());
    // Items folded into a later request leave a hole here; the rest keep request order.
    std::vector<std::optional<PlanItem>> planned;
    planned.reserve(requests.size());
    std::vector<std::size_t> unmarked;
    PlannedKeys keys;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        RequestLook& look = looks[i];
        if (!look.approved) {
            refusals[i] = std::move(look.approved.error());
            continue;
        }
        if (!isRecognisable(look.approved->mark)) {
            unmarked.push_back(i);
            continue;
        }
        if (keys.covers(look.key)) continue;
        for (const std::size_t index : keys.takeInside(look.key)) planned[index].reset();
        keys.add(std::move(look.key), planned.size());
        planned.emplace_back(PlanItem{look.id, std::move(*look.approved), requests[i].reason,
                                      requests[i].destination, requests[i].twin, {}});
    }
    for (const std::size_t i : unmarked)
        if (!keys.covers(looks[i].key)) refusals[i] = Refusal::unrecognisable();
    for (std::size_t i = 0; i < requests.size(); ++i)
        if (refusals[i]) plan.refused.push_back(RefusedItem{requests[i].path, std::move(*refusals[i])});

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

    // What stays in the plan and is no folder is measured by the guard's
    // look; nothing moves while planning, so the folders are measured side
    // by side once all are known.
    std::vector<std::size_t> folderItems;
    for (std::size_t i = 0; i < plan.items.size(); ++i) {
        PlanItem& item = plan.items[i];
        if (item.approved.isDirectory)
            folderItems.push_back(i);
        else
            // A duplicate is one name of a file (its group lists no other):
            // moved while another name keeps its data, it frees nothing.
            item.measurement = Measurement{
                .bytes = item.twin && item.approved.links > 1 ? 0 : item.approved.allocatedBytes, .files = 1};
    }
    std::vector<std::exception_ptr> failures(folderItems.size());
    ItemWorkers measuring(folderItems.size(), [&](std::size_t f) {
        try {
            PlanItem& item = plan.items[folderItems[f]];
            item.measurement = measure(item.approved.path);
        } catch (...) {
            failures[f] = std::current_exception();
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
