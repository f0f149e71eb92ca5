// Execution: each planned item checked again, journalled, moved, journalled.

#include "Safety/SafetyCore.h"

#include "Platform/DescriptorRoom.h"
#include "Platform/DurableStep.h"
#include "Platform/KernelPath.h"
#include "Platform/UniqueFd.h"
#include "Support/Unicode.h"
#include "Files/Measure.h"
#include "Safety/EntryMark.h"
#include "Safety/FailureRecord.h"
#include "Safety/ItemWorkers.h"
#include "Safety/JournalTexts.h"
#include "Safety/SafeMove.h"
#include "Safety/SafetyError.h"
#include "Safety/StoredItem.h"
#include "Support/PathText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <functional>
#include <span>

namespace velmora {
namespace {

// How many items share one journal write of their intents, and one of their outcomes.
constexpr std::size_t kItemsPerJournalWrite = 500;

// The descriptors a run leaves free for everything else the process opens
// while it holds entries from their checks to their moves.
constexpr std::size_t kDescriptorsLeftFree = 128;

// The quarantine folder opened once for a run, when the kernel still knows it
// under its own text; otherwise nothing, and each item opens it as it goes.
UniqueFd openQuarantineFolder(const std::string& root) {
    UniqueFd folder{::open(root.c_str(), kMoveFolderFlags)};
    const auto real = folder ? realPath(folder.get()) : std::nullopt;
    if (!real || (*real != root && normalized(*real) != normalized(root))) return UniqueFd{};
    return folder;
}

// What an item's move left for its outcome: where the Trash mover put it and
// what was read of it in its keeping, or why it failed; and when it ended.
struct ItemMove {
    std::optional<std::string> trashedTo;
    FileInfo stored;
    std::exception_ptr failure;
    Date ended;
};

bool sameApproval(const ApprovedPath& now, const ApprovedPath& planned) {
    return canonicallyEqual(now.path, planned.path) && now.identity == planned.identity &&
           now.isDirectory == planned.isDirectory && now.mark == planned.mark;
}

} // namespace

std::vector<ItemResult> SafetyCore::execute(const CleanupPlan& plan, bool stopOnFailure) {
    const std::lock_guard lock(m_mutex);
    admitPlan(plan.id, plan.created);

    const std::span<const PlanItem> items(plan.items);
    std::vector<ItemResult> results;
    results.reserve(items.size());
    for (const PlanItem& item : items) results.push_back(ItemResult{item.id, item.approved.path, std::nullopt});
    // Taken once for the run; each item is still checked on the disk just before it moves.
    PathGuard::Scope scope = m_guard.scope();
    const UniqueFd quarantine = openQuarantineFolder(m_quarantineRoot);
    // An item that stops the rest must do so before their intents are written,
    // so a run that may stop takes its items one at a time.
    const std::size_t chunk = stopOnFailure ? 1 : kItemsPerJournalWrite;
    // A chunk is checked while the one before still moves, so two hold entries at once.
    const std::size_t holds = descriptorRoom(kDescriptorsLeftFree) / 2;
    const auto check = [&](std::size_t first) {
        const std::size_t count = std::min(chunk, items.size() - first);
        return checkChunk(items.subspan(first, count), std::span(results).subspan(first, count), scope, holds);
    };
    std::size_t next = 0;
    CheckedChunk checked = items.empty() ? CheckedChunk{} : check(0);
    while (next < items.size()) {
        const std::size_t count = std::min(chunk, items.size() - next);
        const std::size_t after = next + count;
        // The next chunk's items are checked while this one's move; a
        // run that may stop checks each item only once the one before is settled.
        CheckedChunk following;
        const auto checkFollowing = [&] {
            if (!stopOnFailure && after < items.size()) following = check(after);
        };
        executeChunk(items.subspan(next, count), std::span(results).subspan(next, count), checked, quarantine.get(),
                     checkFollowing);
        next = after;
        if (stopOnFailure) {
            // Only an item still in place stops the rest; one that went away (moved,
            // replaced) does not.
            const PlanItem& item = items[next - 1];
            const auto there = fileInfo(item.approved.path);
            if (there && there->identity == item.approved.identity && bearsMark(*there, item.approved.mark)) break;
            if (next < items.size()) following = check(next);
        }
        checked = std::move(following);
    }
    for (; next < items.size(); ++next) results[next].error = SafetyError::skipped();
    return results;
}

SafetyCore::CheckedChunk SafetyCore::checkChunk(std::span<const PlanItem> items, std::span<ItemResult> results,
                                                PathGuard::Scope& scope, std::size_t holds) const {
    // One refused here gets no record at all.
    CheckedChunk checked;
    std::size_t holding = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The Trash mover looks at its items itself.
        const bool mayHold = items[i].destination == Destination::quarantine && holding < holds;
        std::optional<HeldLook> held;
        try {
            checked.intents.push_back(intentRecord(items[i], scope, mayHold ? &held : nullptr));
            checked.approved.push_back(i);
            if (held) ++holding;
            checked.held.push_back(std::move(held));
        } catch (const std::exception& error) {
            results[i].error = asSafetyError(error);
        }
    }
    return checked;
}

void SafetyCore::executeChunk(std::span<const PlanItem> items, std::span<ItemResult> results,
                              CheckedChunk& checked, int quarantineFd, const std::function<void()>& meanwhile) {
    const std::vector<std::size_t>& approved = checked.approved;
    const std::vector<LogRecord>& intents = checked.intents;
    // Every intent is on disk before the first of these items moves.
    try {
        m_log.append(intents);
    } catch (const std::exception& error) {
        // Nothing was touched.
        for (const std::size_t i : approved) results[i].error = asSafetyError(error);
        meanwhile();
        return;
    }

    // The quarantine moves run side by side on a few threads, each writing
    // only its own item's slot; the Trash mover stays on this thread, so the
    // Trash items go here, one after another, meanwhile. Each outcome is
    // dated when its own move ends.
    std::vector<ItemMove> moves(approved.size());
    std::vector<std::size_t> quarantined;
    for (std::size_t k = 0; k < approved.size(); ++k)
        if (items[approved[k]].destination == Destination::quarantine) quarantined.push_back(k);
    ItemWorkers workers(quarantined.size(), [&](std::size_t q) {
        const std::size_t k = quarantined[q];
        try {
            moves[k].stored =
                moveIntoQuarantine(items[approved[k]], intents[k], quarantineFd, std::move(checked.held[k]));
        } catch (...) {
            moves[k].failure = std::current_exception();
        }
        moves[k].ended = now();
    });
    for (std::size_t k = 0; k < approved.size(); ++k) {
        const PlanItem& item = items[approved[k]];
        if (item.destination != Destination::trash) continue;
        try {
            TrashedItem trashed = m_trasher->trash(item.approved.path, item.approved.identity, item.approved.mark);
            moves[k].trashedTo = std::move(trashed.path);
            moves[k].stored = trashed.entry;
        } catch (...) {
            moves[k].failure = std::current_exception();
        }
        moves[k].ended = now();
    }
    meanwhile();
    workers.finish();

    // The outcomes, in item order; the items that moved must have theirs.
    std::vector<LogRecord> outcomes;
    std::vector<std::size_t> moved;
    outcomes.reserve(intents.size());
    for (std::size_t k = 0; k < approved.size(); ++k) {
        const std::size_t i = approved[k];
        try {
            if (moves[k].failure) std::rethrow_exception(moves[k].failure);
            LogRecord done = intents[k];
            if (moves[k].trashedTo) done.storedPath = std::move(moves[k].trashedTo);
            done.phase = Phase::done;
            done.date = moves[k].ended;
            keepMark(done, moves[k].stored);
            outcomes.push_back(std::move(done));
            moved.push_back(i);
        } catch (const StrandedEntry& stranded) {
            // What moved was an entry swapped in for the item, and its place was
            // taken before it could go back. It stays in our keeping, so the
            // outcome names it there, to be restored or deleted like any stored
            // item; the item itself was not moved.
            LogRecord kept = intents[k];
            kept.phase = Phase::done;
            kept.date = moves[k].ended;
            kept.storedPath = stranded.path();
            kept.identity = stranded.identity();
            keepMark(kept, stranded.entry());
            kept.bytes = measure(stranded.path()).bytes;
            kept.message = std::string(journal::kStranded);
            outcomes.push_back(std::move(kept));
            moved.push_back(i);
            results[i].error = SafetyError::changedSincePlan();
        } catch (const std::exception& failure) {
            results[i].error = asSafetyError(failure);
            LogRecord failed = intents[k];
            failed.date = moves[k].ended;
            if (auto record = failureRecord(std::move(failed), technicalDescription(failure)))
                outcomes.push_back(std::move(*record));
        }
    }
    try {
        m_log.append(outcomes);
    } catch (const std::exception& error) {
        // The moved items stay at intent until reconcile settles them.
        for (const std::size_t i : moved) results[i].error = asSafetyError(error);
    }
}

LogRecord SafetyCore::intentRecord(const PlanItem& item, PathGuard::Scope& scope,
                                   std::optional<HeldLook>* held) const {
    const auto approved =
        held ? m_guard.check(item.approved.path, scope, *held) : m_guard.check(item.approved.path, scope);
    if (!approved) throw SafetyError::refused(approved.error());
    if (item.destination == Destination::trash) {
        if (auto refusal = trashMoveRefusal(item.approved.path)) throw SafetyError::refused(*refusal);
    }
    if (!sameApproval(*approved, item.approved)) throw SafetyError::changedSincePlan();
    if (item.twin && (item.approved.isDirectory || !item.twin->verify(item.approved.path, item.approved.identity)))
        throw SafetyError::changedSincePlan();
    // Stored, it could never be told from a newcomer given its inode. The
    // plan refused such an entry already; the guard's look just now read its mark.
    if (!isRecognisable(approved->mark)) throw SafetyError::refused(Refusal::unrecognisable());

    const std::string quarantined = m_quarantineRoot + "/" + item.id.text() + "/" + lastPathComponent(item.approved.path);
    return LogRecord{item.id,
                     now(),
                     Phase::intent,
                     item.destination,
                     item.approved.path,
                     item.destination == Destination::quarantine ? std::optional(quarantined) : std::nullopt,
                     item.approved.identity,
                     item.measurement.bytes,
                     item.reason,
                     std::nullopt,
                     std::nullopt,
                     std::nullopt};
}

FileInfo SafetyCore::moveIntoQuarantine(const PlanItem& item, const LogRecord& intent, int quarantineFd,
                                        std::optional<HeldLook> entry) const {
    const std::string& quarantined = *intent.storedPath;
    const std::string folder = parentPath(quarantined);
    const std::string name = item.id.text();
    // The item's folder is made in the quarantine folder the run holds, when it holds one.
    const bool inHeldFolder = quarantineFd >= 0;
    if ((inHeldFolder ? ::mkdirat(quarantineFd, name.c_str(), 0700) : ::mkdir(folder.c_str(), 0700)) != 0) {
        // Taken before the lookup, which may run a translator that touches errno.
        const int error = errno;
        throw moveFailure("vytvoření karantény", error);
    }
    try {
        if (inHeldFolder) {
            const UniqueFd target{::openat(quarantineFd, name.c_str(), kMoveFolderFlags)};
            if (!target) {
                const int error = errno;
                throw moveFailure("otevření cíle", error);
            }
            return safeMoveInto(item.approved.path, target.get(), folder, lastPathComponent(quarantined),
                                item.approved.identity, item.approved.mark, std::move(entry));
        }
        return safeMove(item.approved.path, quarantined, item.approved.identity, item.approved.mark);
    } catch (...) {
        if ((inHeldFolder ? ::unlinkat(quarantineFd, name.c_str(), AT_REMOVEDIR) : ::rmdir(folder.c_str())) == 0)
            durableStepTaken();
        throw;
    }
}

} // namespace velmora
