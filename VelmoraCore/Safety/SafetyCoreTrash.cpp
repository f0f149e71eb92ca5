// Emptying the Trash, and settling what an interruption left open.

#include "Safety/SafetyCore.h"

#include "Platform/DurableStep.h"
#include "Platform/ExclusiveRename.h"
#include "Platform/KernelPath.h"
#include "Platform/UserTrash.h"
#include "Support/ErrorPhrase.h"
#include "Support/Unicode.h"
#include "Platform/UniqueFd.h"
#include "Files/DirectoryTree.h"
#include "Files/Measure.h"
#include "Safety/EntryMark.h"
#include "Safety/FailureRecord.h"
#include "Safety/ItemWorkers.h"
#include "Safety/JournalTexts.h"
#include "Safety/PurgeRemains.h"
#include "Safety/SafetyError.h"
#include "Safety/StoredItem.h"
#include "Support/PathText.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <span>
#include <system_error>
#include <unordered_set>

namespace velmora {
namespace {

// How many entries share one journal write of their intents, and one of their outcomes.
constexpr std::size_t kEntriesPerJournalWrite = 500;

// Only the engine's own move puts an entry into the item's folder of the
// quarantine: another entry there is one swapped in for the item that could
// not go back before the interruption. Named, it stays reachable.
void nameStrandedEntry(LogRecord& settled, const FileInfo& entry) {
    settled.phase = Phase::done;
    settled.identity = entry.identity;
    settled.bytes = measure(*settled.storedPath).bytes;
    settled.message = std::string(journal::kStranded);
}

// A move settled as done keeps the mark of what it found stored, as a move
// that finished keeps the mark of what it moved.
void keepFoundMark(LogRecord& settled) {
    const auto entry = fileInfo(*settled.storedPath);
    if (entry && entry->identity == settled.identity) keepMark(settled, *entry);
}

// An entry whose deletion stopped under its remains' name goes back to the
// name the user knew it by, or, where another entry took that name since,
// to the next free one as the Trash mover would name it; never over
// anything. Left under the remains' name only when no name is free.
void putBackUnderFreeName(int trashFd, const std::string& remains, const std::string& name) {
    const auto candidate = [&](int n) { return trashCandidateName(name, n); };
    (void)renameToFreeName(trashFd, remains, trashFd, candidate, kTrashCandidates);
}

// An emptying interrupted between its remains' rename and the deletion's
// end left the entry there, whole or partly emptied: it goes back
// (putBackUnderFreeName) when the remains show the recorded entry, mark and
// all. Whether it stood there.
bool putBackFromRemains(const LogRecord& record) {
    const UniqueFd trash = openDirectoryChain(pathComponents(parentPath(record.originalPath)));
    if (!trash) return false;
    const std::string remains = purgeRemainsName(record.id);
    const auto info = fileInfo(trash.get(), remains);
    if (!info || !isItemAtOrigin(*info, record)) return false;
    putBackUnderFreeName(trash.get(), remains, lastPathComponent(record.originalPath));
    return true;
}

} // namespace

std::vector<std::string> SafetyCore::trashNames() const {
    const UniqueFd folder{::open(m_trashRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (!folder) return {};
    return directoryEntries(folder.get()).value_or(std::vector<std::string>{});
}

std::optional<FileInfo> SafetyCore::trashEntry(const std::string& path,
                                               const std::unordered_set<FileIdentity>& protectedOwn) const {
    auto info = fileInfo(path);
    if (!info || parentPath(path) != m_trashRoot || !isEmptiable(*info, protectedOwn)) return std::nullopt;
    return info;
}

bool SafetyCore::isEmptiable(const FileInfo& entry, const std::unordered_set<FileIdentity>& protectedOwn) const {
    return entry.owner == ::getuid() && !entry.isDataless && !m_guard.isProtected(entry, protectedOwn);
}

std::optional<Refusal> SafetyCore::trashMoveRefusal(const std::string& path) const {
    // The mover would only rename it within the Trash: no space comes free,
    // and its journal record would claim an item that had never left.
    if (hasPathPrefix(path, m_trashRoot)) return Refusal::alreadyInTrash();
    return std::nullopt;
}

TrashPlan SafetyCore::prepareEmptyTrash() {
    const std::lock_guard lock(m_mutex);
    TrashPlan plan;
    // The protected places are looked up once for the whole Trash, not for each entry.
    const std::unordered_set<FileIdentity> protectedOwn = m_guard.ownIdentities();
    for (const std::string& name : trashNames()) {
        if (name == ".DS_Store") continue;
        const std::string path = m_trashRoot + "/" + name;
        if (const auto info = trashEntry(path, protectedOwn)) {
            const EntryMark mark = markOf(*info);
            const auto changed = mark == EntryMark{} ? std::optional(info->changed) : std::nullopt;
            plan.items.push_back(TrashItem{path, info->identity, {}, mark, changed});
        }
    }
    ItemWorkers measuring(plan.items.size(), [&](std::size_t i) {
        plan.items[i].measurement = measure(plan.items[i].path);
    });
    measuring.finish();
    plan.id = Uuid::random();
    plan.created = now();
    m_openPlans.insert(plan.id);
    return plan;
}

std::vector<ItemResult> SafetyCore::emptyTrash(const TrashPlan& plan, const std::function<void(std::size_t)>& progress) {
    const std::lock_guard lock(m_mutex);
    admitPlan(plan.id, plan.created);
    const UniqueFd folder{::open(m_trashRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    const auto real = folder ? realPath(folder.get()) : std::nullopt;
    if (!real || normalized(*real) != normalized(m_trashRoot)) throw SafetyError::changedSincePlan();

    // The Trash folder is opened link by link, once for the whole plan, so a
    // folder swapped for a link cannot send a deletion elsewhere; and the
    // protected places are looked up once.
    const UniqueFd trash = openDirectoryChain(pathComponents(m_trashRoot));
    const std::unordered_set<FileIdentity> protectedOwn = m_guard.ownIdentities();
    std::vector<ItemResult> results;
    results.reserve(plan.items.size());
    for (const TrashItem& item : plan.items) results.push_back(ItemResult{Uuid::random(), item.path, std::nullopt});
    const std::span<const TrashItem> items(plan.items);
    for (std::size_t from = 0; from < items.size(); from += kEntriesPerJournalWrite) {
        const std::size_t count = std::min(kEntriesPerJournalWrite, items.size() - from);
        emptyTrashChunk(items.subspan(from, count), std::span(results).subspan(from, count), trash.get(),
                        protectedOwn);
        if (progress) progress(from + count);
    }
    return results;
}

void SafetyCore::emptyTrashChunk(std::span<const TrashItem> items, std::span<ItemResult> results, int trashFd,
                                 const std::unordered_set<FileIdentity>& protectedOwn) {
    // An entry changed since the plan fails here, before anything is journalled for it.
    std::vector<std::size_t> approved;
    std::vector<LogRecord> intents;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const TrashItem& item = items[i];
        const auto entry = trashFd >= 0 && parentPath(item.path) == m_trashRoot
                               ? fileInfo(trashFd, lastPathComponent(item.path))
                               : std::nullopt;
        if (!entry || !isPlannedEntry(item, *entry, protectedOwn)) {
            results[i].error = SafetyError::changedSincePlan();
            continue;
        }
        approved.push_back(i);
        intents.push_back(LogRecord{results[i].id,
                                    now(),
                                    Phase::intent,
                                    Destination::trash,
                                    item.path,
                                    std::nullopt,
                                    item.identity,
                                    item.measurement.bytes,
                                    std::string(journal::kEmptyTrashReason),
                                    std::nullopt,
                                    // So that reconcile tells the entry from a newcomer given its freed inode.
                                    item.mark.born,
                                    item.mark.generation});
    }
    try {
        m_log.append(intents);
    } catch (const std::exception& error) {
        // Nothing is deleted without its intent on disk.
        for (const std::size_t i : approved) results[i].error = asSafetyError(error);
        return;
    }

    // Each entry touches nothing but itself, so the chunk's entries go side by side.
    std::vector<int> errors(approved.size());
    ItemWorkers deleting(approved.size(), [&](std::size_t k) {
        errors[k] = emptyTrashItem(items[approved[k]], results[approved[k]].id, trashFd, protectedOwn);
    });
    deleting.finish();

    // In plan order, in one append.
    std::vector<LogRecord> outcomes;
    std::vector<std::size_t> emptied;
    outcomes.reserve(approved.size());
    for (std::size_t k = 0; k < approved.size(); ++k) {
        const std::size_t i = approved[k];
        if (errors[k] == 0) {
            LogRecord record = intents[k];
            record.phase = Phase::emptied;
            record.date = now();
            outcomes.push_back(std::move(record));
            emptied.push_back(i);
            continue;
        }
        std::string message;
        if (errors[k] == ESTALE) {
            results[i].error = SafetyError::changedSincePlan();
            message = results[i].error->technicalDescription();
        } else {
            // The journal keeps the platform's words; the user reads ours for a deletion.
            const std::system_error failure(errors[k], std::generic_category(), "Mazání " + items[i].path);
            results[i].error = SafetyError::system("Mazání " + items[i].path + ": " + deletionPhrase(errors[k]));
            message = technicalDescription(failure);
        }
        // The failure's record keeps the intent's date.
        if (auto failed = failureRecord(intents[k], std::move(message))) outcomes.push_back(std::move(*failed));
    }
    try {
        m_log.append(outcomes);
    } catch (const std::exception& error) {
        // The entries are gone; reconcile settles their intents as emptied.
        for (const std::size_t i : emptied) results[i].error = asSafetyError(error);
    }
}

bool SafetyCore::isPlannedEntry(const TrashItem& item, const FileInfo& entry,
                                const std::unordered_set<FileIdentity>& protectedOwn) const {
    return entry.identity == item.identity && bearsMark(entry, item.mark) &&
           (!item.changed || entry.changed == *item.changed) && isEmptiable(entry, protectedOwn);
}

int SafetyCore::emptyTrashItem(const TrashItem& item, const Uuid& id, int trashFd,
                               const std::unordered_set<FileIdentity>& protectedOwn) const {
    // The entry is held from its proof to its deletion, so what goes is the
    // entry planned, whatever takes its name in between.
    const std::string name = lastPathComponent(item.path);
    const auto proven = proveEntry(trashFd, name, [&](const FileInfo& entry) {
        return isPlannedEntry(item, entry, protectedOwn);
    });
    if (!proven) return ESTALE;
    const std::string remains = purgeRemainsName(id);
    const int error = removeProven(trashFd, name, *proven, item.identity.device, remains);
    if (error == 0) {
        durableStepTaken();
        return 0;
    }
    // A deletion that failed part way leaves the entry where its record
    // will say it stayed. It is held, so the identity under its remains'
    // name can be no other entry's.
    if (const auto left = fileInfo(trashFd, remains); left && left->identity == item.identity)
        putBackUnderFreeName(trashFd, remains, name);
    return error;
}

std::optional<std::string> SafetyCore::findInTrash(const FileIdentity& identity) const {
    for (const std::string& name : trashNames()) {
        const std::string path = m_trashRoot + "/" + name;
        const auto info = fileInfo(path);
        if (info && info->identity == identity) return path;
    }
    return std::nullopt;
}

void SafetyCore::reconcile() {
    const std::lock_guard lock(m_mutex);
    for (const LogRecord& record : m_log.current()) {
        if (record.phase == Phase::done) {
            // A restore or a purge interrupted after it had acted leaves a
            // done record whose item is no longer stored. A purge never puts
            // an item back, so one at its origin was restored.
            if (!storedItemGone(record)) continue;
            if (backAtOrigin(record))
                settleInterrupted(record, Phase::restored);
            else if (record.message == journal::kPurgeBegan)
                settleInterrupted(record, Phase::purged);
            continue;
        }
        if (record.phase != Phase::intent) continue;
        LogRecord settled = record;
        settled.date = now();
        settled.message = std::string(journal::kSettled);
        if (record.reason == journal::kEmptyTrashReason) {
            // The entry still stands where it was, or under its remains'
            // name; a newcomer given its freed inode bears another mark.
            const bool stood = putBackFromRemains(record);
            const auto info = fileInfo(record.originalPath);
            settled.phase = stood || (info && isItemAtOrigin(*info, record)) ? Phase::failed : Phase::emptied;
        } else if (const auto info = record.storedPath ? fileInfo(*record.storedPath) : std::nullopt;
                   info && info->identity == record.identity) {
            settled.phase = Phase::done;
        } else if (const auto found = record.destination == Destination::trash ? findInTrash(record.identity)
                                                                                 : std::nullopt) {
            settled.storedPath = *found;
            settled.phase = Phase::done;
        } else if (info && record.destination == Destination::quarantine) {
            nameStrandedEntry(settled, *info);
        } else {
            settled.phase = Phase::failed;
            settled.message = std::string(journal::kNotMoved);
        }
        if (settled.phase == Phase::done) keepFoundMark(settled);
        m_log.append(settled);
    }
}

} // namespace velmora
