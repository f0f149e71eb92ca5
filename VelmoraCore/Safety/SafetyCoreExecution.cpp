// Execution: each planned item checked again, journalled, moved, journalled.

#include "Safety/SafetyCore.h"

#include "Platform/DurableStep.h"
#include "Support/Unicode.h"
#include "Files/Measure.h"
#include "Safety/FailureRecord.h"
#include "Safety/JournalTexts.h"
#include "Safety/SafeMove.h"
#include "Safety/SafetyError.h"
#include "Support/Localization.h"
#include "Support/PathText.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velmora {
namespace {

bool sameApproval(const ApprovedPath& now, const ApprovedPath& planned) {
    return canonicallyEqual(now.path, planned.path) && now.identity == planned.identity &&
           now.isDirectory == planned.isDirectory;
}

} // namespace

std::vector<ItemResult> SafetyCore::execute(const CleanupPlan& plan, bool stopOnFailure) {
    const std::lock_guard lock(m_mutex);
    admitPlan(plan.id, plan.created);

    std::vector<ItemResult> results;
    results.reserve(plan.items.size());
    bool stop = false;
    // Taken once for the run; each item is still checked on the disk just before it moves.
    const PathGuard::IdentityNames protectedNames = m_guard.identityNames();
    for (const PlanItem& item : plan.items) {
        ItemResult result{item.id, item.approved.path, std::nullopt};
        if (stop) {
            result.error = SafetyError::skipped();
            results.push_back(std::move(result));
            continue;
        }
        try {
            executeItem(item, protectedNames);
        } catch (const std::exception& error) {
            result.error = asSafetyError(error);
        }
        // Only an item still in place stops the rest; one that went away (moved,
        // replaced) does not.
        if (stopOnFailure) {
            const auto there = fileInfo(item.approved.path);
            if (there && there->identity == item.approved.identity) stop = true;
        }
        results.push_back(std::move(result));
    }
    return results;
}

void SafetyCore::executeItem(const PlanItem& item, const PathGuard::IdentityNames& protectedNames) {
    const auto approved = m_guard.check(item.approved.path, protectedNames);
    if (!approved) throw SafetyError::refused(approved.error());
    if (item.destination == Destination::trash) {
        if (auto refusal = trashMoveRefusal(item.approved.path)) throw SafetyError::refused(*refusal);
    }
    if (!sameApproval(*approved, item.approved)) throw SafetyError::changedSincePlan();
    if (item.twin && (item.approved.isDirectory || !item.twin->verify(item.approved.path, item.approved.identity)))
        throw SafetyError::changedSincePlan();

    const std::string folder = m_quarantineRoot + "/" + item.id.text();
    const std::string quarantined = folder + "/" + lastPathComponent(item.approved.path);
    LogRecord record{item.id,
                     now(),
                     Phase::intent,
                     item.destination,
                     item.approved.path,
                     item.destination == Destination::quarantine ? std::optional(quarantined) : std::nullopt,
                     item.approved.identity,
                     item.measurement.bytes,
                     item.reason,
                     std::nullopt};
    m_log.append(record);  // nothing is touched when this fails

    try {
        if (item.destination == Destination::quarantine) {
            if (::mkdir(folder.c_str(), 0700) != 0) {
                // Taken before the lookup, which may run a translator that touches errno.
                const int error = errno;
                throw SafetyError::system(localized("vytvoření karantény") + ": " + std::strerror(error));
            }
            try {
                safeMove(item.approved.path, quarantined, item.approved.identity);
            } catch (...) {
                if (::rmdir(folder.c_str()) == 0) durableStepTaken();
                throw;
            }
        } else {
            const std::string stored = m_trasher->trash(item.approved.path, item.approved.identity);
            record.storedPath = stored;
        }
    } catch (const StrandedEntry& stranded) {
        // What moved was an entry swapped in for the item, and its place was
        // taken before it could go back. It stays in our keeping, so the
        // outcome names it there, to be restored or deleted like any stored
        // item; the item itself was not moved.
        LogRecord kept = record;
        kept.phase = Phase::done;
        kept.date = now();
        kept.storedPath = stranded.path();
        kept.identity = stranded.identity();
        kept.bytes = measure(stranded.path()).bytes;
        kept.message = std::string(journal::kStranded);
        m_log.append(kept);
        throw SafetyError::changedSincePlan();
    } catch (const std::exception& failure) {
        LogRecord failed = record;
        failed.date = now();
        appendFailure(m_log, std::move(failed), technicalDescription(failure));
        throw;
    }

    record.phase = Phase::done;
    record.date = now();
    m_log.append(record);
}

} // namespace velmora
