// Emptying the Trash, and settling what an interruption left open.

#include "Safety/SafetyCore.h"

#include "Platform/DurableStep.h"
#include "Platform/ExclusiveRename.h"
#include "Platform/KernelPath.h"
#include "Support/ErrorPhrase.h"
#include "Support/Unicode.h"
#include "Platform/UniqueFd.h"
#include "Files/DirectoryTree.h"
#include "Files/Measure.h"
#include "Safety/EntryMark.h"
#include "Safety/FailureRecord.h"
#include "Safety/JournalTexts.h"
#include "Safety/PurgeRemains.h"
#include "Safety/SafetyError.h"
#include "Safety/StoredItem.h"
#include "Support/PathText.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace velmora {
namespace {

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

// An entry whose deletion stopped after its first step, the rename to its
// remains' name, is still whole, so it goes back under its name when that is
// free: not deleted, it is where its record will say it stayed.
void putBackFromRemains(const LogRecord& record) {
    const UniqueFd trash = openDirectoryChain(pathComponents(parentPath(record.originalPath)));
    if (!trash) return;
    const std::string remains = purgeRemainsName(record.id);
    const auto info = fileInfo(trash.get(), remains);
    if (info && info->identity == record.identity)
        (void)renameExclusive(trash.get(), remains, trash.get(), lastPathComponent(record.originalPath));
}

} // namespace

std::vector<std::string> SafetyCore::trashNames() const {
    const UniqueFd folder{::open(m_trashRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (!folder) return {};
    return directoryEntries(folder.get()).value_or(std::vector<std::string>{});
}

std::optional<FileInfo> SafetyCore::trashEntry(const std::string& path) const {
    auto info = fileInfo(path);
    if (!info || parentPath(path) != m_trashRoot || !isEmptiable(*info)) return std::nullopt;
    return info;
}

bool SafetyCore::isEmptiable(const FileInfo& entry) const {
    return entry.owner == ::getuid() && !entry.isDataless && !m_guard.isProtected(entry);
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
    for (const std::string& name : trashNames()) {
        if (name == ".DS_Store") continue;
        const std::string path = m_trashRoot + "/" + name;
        if (const auto info = trashEntry(path))
            plan.items.push_back(TrashItem{path, info->identity, measure(path), markOf(*info)});
    }
    plan.id = Uuid::random();
    plan.created = now();
    m_openPlans.insert(plan.id);
    return plan;
}

std::vector<ItemResult> SafetyCore::emptyTrash(const TrashPlan& plan) {
    const std::lock_guard lock(m_mutex);
    admitPlan(plan.id, plan.created);
    const UniqueFd folder{::open(m_trashRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    const auto real = folder ? realPath(folder.get()) : std::nullopt;
    if (!real || normalized(*real) != normalized(m_trashRoot)) throw SafetyError::changedSincePlan();

    std::vector<ItemResult> results;
    results.reserve(plan.items.size());
    for (const TrashItem& item : plan.items) results.push_back(emptyTrashItem(item));
    return results;
}

ItemResult SafetyCore::emptyTrashItem(const TrashItem& item) {
    ItemResult result{Uuid::random(), item.path, std::nullopt};
    // The Trash folder is opened link by link, so a folder swapped for a link
    // cannot send the deletion elsewhere, and the entry is held from its proof
    // to its deletion, so what goes is the entry planned, whatever takes its
    // name in between.
    const UniqueFd trash = openDirectoryChain(pathComponents(m_trashRoot));
    const std::string name = lastPathComponent(item.path);
    const auto proven = trash && parentPath(item.path) == m_trashRoot
                            ? proveEntry(trash.get(), name,
                                         [&](const FileInfo& entry) {
                                             return entry.identity == item.identity && bearsMark(entry, item.mark) &&
                                                    isEmptiable(entry);
                                         })
                            : std::nullopt;
    if (!proven) {
        result.error = SafetyError::changedSincePlan();
        return result;
    }
    LogRecord record{result.id,
                     now(),
                     Phase::intent,
                     Destination::trash,
                     item.path,
                     std::nullopt,
                     item.identity,
                     item.measurement.bytes,
                     std::string(journal::kEmptyTrashReason),
                     std::nullopt,
                     std::nullopt,
                     std::nullopt};
    try {
        m_log.append(record);
    } catch (const std::exception& error) {
        result.error = asSafetyError(error);
        return result;
    }

    const int error = removeProven(trash.get(), name, *proven, item.identity.device, purgeRemainsName(result.id));
    if (error == 0) {
        durableStepTaken();
        LogRecord emptied = record;
        emptied.phase = Phase::emptied;
        emptied.date = now();
        try {
            m_log.append(emptied);
        } catch (const std::exception& failure) {
            result.error = asSafetyError(failure);
        }
        return result;
    }

    if (error == ESTALE) {
        result.error = SafetyError::changedSincePlan();
        appendFailure(m_log, record, result.error->technicalDescription());
        return result;
    }
    // The journal keeps the platform's words; the user reads ours for a deletion.
    const std::system_error failure(error, std::generic_category(), "Mazání " + item.path);
    appendFailure(m_log, record, technicalDescription(failure));
    result.error = SafetyError::system("Mazání " + item.path + ": " + deletionPhrase(error));
    return result;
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
            putBackFromRemains(record);
            const auto info = fileInfo(record.originalPath);
            const auto remains = fileInfo(parentPath(record.originalPath) + "/" + purgeRemainsName(record.id));
            settled.phase = (info && info->identity == record.identity) ||
                                    (remains && remains->identity == record.identity)
                                ? Phase::failed
                                : Phase::emptied;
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
