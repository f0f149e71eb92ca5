// Finished operations: restore, permanent deletion and the 30-day expiry.

#include "Safety/SafetyCore.h"

#include "Platform/DurableStep.h"
#include "Platform/KernelPath.h"
#include "Platform/UniqueFd.h"
#include "Files/DirectoryTree.h"
#include "Safety/ItemWorkers.h"
#include "Safety/JournalTexts.h"
#include "Safety/PurgeRemains.h"
#include "Safety/SafeMove.h"
#include "Safety/SafetyError.h"
#include "Safety/StoredItem.h"
#include "Support/ErrorPhrase.h"
#include "Support/PathText.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace velmora {
namespace {

std::optional<std::string> canonicalFolder(const std::string& path) {
    const UniqueFd fd{::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    return fd ? realPath(fd.get()) : std::nullopt;
}

bool finished(const LogRecord& record) { return record.phase == Phase::done && record.storedPath.has_value(); }

// How many purges share one journal write of their began records, and one of their purged records.
constexpr std::size_t kPurgesPerJournalWrite = 500;
// While a chunk's deletions last longer than this (a few large items), what
// is deleted by then is journalled and reported, so the count a caller shows
// keeps up with the items gone from the disk. A chunk of small items ends
// well within it, in one write of its outcomes.
constexpr std::chrono::milliseconds kPurgeOutcomesEvery{200};

} // namespace

struct SafetyCore::PurgeInProgress {
    std::vector<PurgeTarget> targets;
    std::vector<std::size_t> positions;
    std::unique_ptr<bool[]> deleted;
    // Set last, with release ordering, once the target's deletion has ended either way.
    std::unique_ptr<std::atomic<bool>[]> ended;
    std::optional<ItemWorkers> workers;
};

FileInfo SafetyCore::verifyStored(const LogRecord& record, const std::string& stored, int quarantineFd) const {
    const std::string expected =
        record.destination == Destination::quarantine ? m_quarantineRoot + "/" + record.id.text() : m_trashRoot;
    const std::string holderText = parentPath(stored);
    std::optional<FileInfo> info;
    if (quarantineFd >= 0 && record.destination == Destination::quarantine && holderText == expected) {
        // The item's own folder inside the quarantine folder the caller
        // holds, never through a link, is where the engine put it.
        const UniqueFd holder{::openat(quarantineFd, record.id.text().c_str(), kMoveFolderFlags)};
        if (!holder) throw SafetyError::notRestorable();
        info = fileInfo(holder.get(), lastPathComponent(stored));
    } else {
        const auto holder = canonicalFolder(holderText);
        const auto place = holderText == expected ? holder : canonicalFolder(expected);
        if (!holder || !place || *holder != *place) throw SafetyError::notRestorable();
        info = fileInfo(stored);
    }
    // A newcomer that took the item's name and its freed inode is not the item.
    if (!info || !isRecordedItem(*info, record)) throw SafetyError::notRestorable();
    return *info;
}

void SafetyCore::restore(const Uuid& id) {
    const std::lock_guard lock(m_mutex);
    requireLive();
    const auto record = currentRecord(id);
    if (!record || !finished(*record)) throw SafetyError::notRestorable();
    const std::string& stored = *record->storedPath;
    // What a purge stopped part way left is put back as it is.
    const std::string item = *storedItemPath(*record);
    const FileInfo verified = verifyStored(*record, item, -1);

    if (fileInfo(record->originalPath)) throw SafetyError::destinationExists();
    if (const auto refusal = m_guard.destinationRefusal(record->originalPath)) throw SafetyError::refused(*refusal);
    std::filesystem::create_directories(parentPath(record->originalPath));
    try {
        safeMove(item, record->originalPath, record->identity, markOf(verified));
    } catch (const StrandedEntry&) {
        // An entry swapped in for the stored item stays at the original place, outside our keeping.
        throw SafetyError::changedSincePlan();
    }

    LogRecord restored = *record;
    restored.phase = Phase::restored;
    restored.date = now();
    m_log.append(restored);
    if (record->destination == Destination::quarantine && ::rmdir(parentPath(stored).c_str()) == 0) durableStepTaken();
}

std::vector<LogRecord> SafetyCore::expired() const {
    const std::lock_guard lock(m_mutex);
    return expiredLocked();
}

std::vector<LogRecord> SafetyCore::expiredLocked() const {
    const Date cutoff = now() - kQuarantineLifetime;
    std::vector<LogRecord> result;
    for (LogRecord& record : m_log.current())
        if (record.phase == Phase::done && record.destination == Destination::quarantine && record.date < cutoff)
            result.push_back(std::move(record));
    return result;
}

int SafetyCore::purgeExpired() {
    const std::lock_guard lock(m_mutex);
    requireLive();
    int count = 0;
    for (const LogRecord& record : expiredLocked()) {
        if (!record.storedPath) continue;
        const std::string item = *storedItemPath(record);
        try {
            (void)verifyStored(record, item, -1);
        } catch (const SafetyError&) {
            continue;
        }
        deleteStored(record, item);
        ++count;
    }
    return count;
}

void SafetyCore::purge(const Uuid& id) {
    const std::lock_guard lock(m_mutex);
    requireLive();
    purgeLocked(currentRecord(id), m_guard.ownIdentities());
}

int SafetyCore::purge(const std::vector<Uuid>& ids, const std::function<void(std::size_t)>& progress) {
    const std::lock_guard lock(m_mutex);
    requireLive();
    // One reading of the journal serves the whole list. Each stored item is
    // still proven on the disk before it goes, so one that another engine
    // restored or purged meanwhile fails as gone; an id met twice is read
    // anew, once its first purge is written, since that has changed it.
    std::unordered_map<Uuid, LogRecord> current;
    try {
        for (LogRecord& record : m_log.current()) current.emplace(record.id, std::move(record));
    } catch (const std::exception&) {
        // Each id would have failed on its own reading of the journal.
        return static_cast<int>(ids.size());
    }
    const std::unordered_set<FileIdentity> protectedOwn = m_guard.ownIdentities();
    // Opened once for the list, without following a link on the way.
    const UniqueFd quarantine = openDirectoryChain(pathComponents(m_quarantineRoot));
    std::unordered_set<Uuid> attempted;
    std::vector<PurgeTarget> chunk;
    std::vector<std::size_t> positions;  // of each target's id in `ids`
    int failures = 0;
    // The chunk being deleted while the next one's items are proven.
    std::unique_ptr<PurgeInProgress> deleting;
    std::size_t taken = 0;     // ids looked at so far
    std::size_t settled = 0;   // ids all settled once the chunk being deleted is
    std::size_t reported = 0;
    const auto finishDeleting = [&] {
        if (deleting) {
            failures += finishPurgeChunk(*deleting, [&](std::size_t journalled) {
                // Every id before the first target still unwritten is settled.
                const std::size_t through =
                    journalled < deleting->positions.size() ? deleting->positions[journalled] : settled;
                if (progress && through > reported) progress(reported = through);
            });
        }
        deleting.reset();
        if (progress && settled > reported) progress(reported = settled);
    };
    const auto deleteChunk = [&] {
        // Its outcomes go before the next chunk's began records.
        finishDeleting();
        deleting = beginPurgeChunk(std::move(chunk), std::move(positions), protectedOwn, quarantine.get());
        settled = taken;
        chunk.clear();
        positions.clear();
    };
    for (const Uuid& id : ids) {
        try {
            std::optional<LogRecord> record;
            if (!attempted.insert(id).second) {
                deleteChunk();
                finishDeleting();
                record = currentRecord(id);
            } else if (auto found = current.find(id); found != current.end()) {
                record = std::move(found->second);
            }
            chunk.push_back(purgeable(record, protectedOwn, quarantine.get()));
            positions.push_back(taken);
        } catch (const std::exception&) {
            ++failures;
        }
        ++taken;
        if (chunk.size() == kPurgesPerJournalWrite) deleteChunk();
    }
    deleteChunk();
    finishDeleting();
    return failures;
}

void SafetyCore::purgeLocked(const std::optional<LogRecord>& record,
                             const std::unordered_set<FileIdentity>& protectedOwn) {
    const PurgeTarget target = purgeable(record, protectedOwn, -1);
    if (target.alreadyDeleted)
        settleInterrupted(target.record, Phase::purged);
    else
        deleteStored(target.record, target.item);
}

SafetyCore::PurgeTarget SafetyCore::purgeable(const std::optional<LogRecord>& record,
                                              const std::unordered_set<FileIdentity>& protectedOwn,
                                              int quarantineFd) const {
    if (!record || !finished(*record)) throw SafetyError::notRestorable();
    // A purge interrupted after its deletion left the item gone and the
    // operation open; finish it instead of refusing it for ever. An item
    // back at its origin was restored after the purge began: nothing to purge.
    if (purgeBegan(*record) && storedItemGone(*record) && !backAtOrigin(*record)) return {*record, {}, true};
    std::string item = *storedItemPath(*record);
    const FileInfo info = verifyStored(*record, item, quarantineFd);
    if (m_guard.isProtected(info, protectedOwn)) throw SafetyError::notRestorable();
    return {*record, std::move(item), false};
}

std::unique_ptr<SafetyCore::PurgeInProgress> SafetyCore::beginPurgeChunk(
    std::vector<PurgeTarget> targets, std::vector<std::size_t> positions,
    const std::unordered_set<FileIdentity>& protectedOwn, int quarantineFd) {
    if (targets.empty()) return nullptr;
    auto chunk = std::make_unique<PurgeInProgress>();
    chunk->targets = std::move(targets);
    chunk->positions = std::move(positions);
    chunk->deleted.reset(new bool[chunk->targets.size()]());
    chunk->ended = std::make_unique<std::atomic<bool>[]>(chunk->targets.size());
    std::vector<LogRecord> began;
    for (const PurgeTarget& target : chunk->targets) {
        if (target.alreadyDeleted) continue;
        began.push_back(target.record);
        began.back().message = std::string(journal::kPurgeBegan);
    }
    try {
        m_log.append(began);
    } catch (const std::exception&) {
        // Nothing is deleted; what an interrupted purge deleted is still settled.
        return chunk;
    }
    // Each item is proven again just before it goes, as its check proved
    // it, by the proof that holds it and reads its mark through the hold:
    // an entry swapped in since, even one given the item's freed inode,
    // stays, and so does its operation, still to be purged. (The check
    // reads the mark too, so a newcomer that was there before the purge
    // gets no began record.) The clock and the journal stay on the engine's thread.
    // The calling thread watches, and journals what has ended meanwhile.
    chunk->workers.emplace(
        chunk->targets.size(),
        [this, &protectedOwn, quarantineFd, state = chunk.get()](std::size_t i) {
            const PurgeTarget& target = state->targets[i];
            try {
                if (!target.alreadyDeleted) {
                    deleteStoredTarget(target.record, target.item, quarantineFd, &protectedOwn);
                    state->deleted[i] = true;
                }
            } catch (...) {
                // Not deleted; counted when its outcome is journalled.
            }
            state->ended[i].store(true, std::memory_order_release);
        },
        ItemWorkers::Caller::watches);
    return chunk;
}

int SafetyCore::finishPurgeChunk(PurgeInProgress& chunk, const std::function<void(std::size_t)>& journalled) {
    int failures = 0;
    std::size_t written = 0;  // targets whose outcome the journal has
    // Journals the outcomes of the targets from `written` on whose deletion
    // has ended, up to the first still under way (to the end when `all`).
    const auto writeEnded = [&](bool all) {
        std::size_t end = written;
        while (end < chunk.targets.size() && (all || chunk.ended[end].load(std::memory_order_acquire))) ++end;
        if (end == written) return;
        // In list order: the purged, and those an interrupted purge had deleted.
        std::vector<LogRecord> outcomes;
        outcomes.reserve(end - written);
        for (std::size_t i = written; i < end; ++i) {
            const PurgeTarget& target = chunk.targets[i];
            if (target.alreadyDeleted)
                outcomes.push_back(settledRecord(target.record, Phase::purged));
            else if (chunk.deleted[i])
                outcomes.push_back(purgedRecord(target.record));
            else
                ++failures;
        }
        const std::size_t from = std::exchange(written, end);
        try {
            m_log.append(outcomes);
        } catch (const std::exception&) {
            // Deleted but not recorded: reconcile settles them from their began records.
            failures += static_cast<int>(outcomes.size());
            return;
        }
        for (std::size_t i = from; i < end; ++i)
            if (chunk.targets[i].alreadyDeleted) removeEmptyItemFolder(chunk.targets[i].record);
        journalled(written);
    };
    if (chunk.workers) chunk.workers->watch([&] { writeEnded(false); }, kPurgeOutcomesEvery);
    writeEnded(true);
    return failures;
}

LogRecord SafetyCore::purgedRecord(const LogRecord& record) const {
    LogRecord purged = record;
    purged.phase = Phase::purged;
    purged.date = now();
    purged.message.reset();
    return purged;
}

void SafetyCore::deleteStored(const LogRecord& record, const std::string& item) {
    LogRecord began = record;
    began.message = std::string(journal::kPurgeBegan);
    m_log.append(began);
    if (!record.storedPath) throw SafetyError::notRestorable();
    deleteStoredTarget(record, item, -1, nullptr);
    m_log.append(purgedRecord(record));
}

void SafetyCore::deleteStoredTarget(const LogRecord& record, const std::string& item, int quarantineFd,
                                    const std::unordered_set<FileIdentity>* protectedOwn) const {
    // A quarantined item goes from its own folder, which goes after it; a trashed one from the Trash folder.
    const bool quarantined = record.destination == Destination::quarantine;
    UniqueFd quarantine;
    if (quarantined && quarantineFd < 0) {
        quarantine = openDirectoryChain(pathComponents(m_quarantineRoot));
        quarantineFd = quarantine.get();
    }
    const UniqueFd holder = !quarantined      ? openDirectoryChain(pathComponents(parentPath(item)))
                            : quarantineFd >= 0 ? openChildDirectory(quarantineFd, record.id.text())
                                                : UniqueFd{};
    if (!holder) throw std::system_error(errno, std::generic_category(), "Mazání " + parentPath(item));
    const std::string stored = lastPathComponent(item);
    // Held from its proof to its end, so what goes is the entry proven here,
    // whatever takes its name in between.
    const auto proven = proveEntry(holder.get(), stored, [&](const FileInfo& entry) {
        return isRecordedItem(entry, record) && !(protectedOwn && m_guard.isProtected(entry, *protectedOwn));
    });
    if (!proven) throw SafetyError::notRestorable();
    // Its first step is the rename to the remains' name, beside itself. It is
    // not synced on its own: the journalling file systems we run on (ext4,
    // xfs, btrfs) commit changes to names in the order they were made, so no
    // deletion inside a folder reaches the disk before it.
    const int error = removeProven(holder.get(), stored, *proven, record.identity.device, purgeRemainsName(record.id));
    if (error == ESTALE) throw SafetyError::notRestorable();
    if (error != 0)
        throw SafetyError::system("Mazání " + parentPath(item) + "/" + purgeRemainsName(record.id) + ": " + deletionPhrase(error));
    // The item's emptied folder goes with it, in the same step; rmdir keeps one that still holds anything.
    if (quarantined) (void)::unlinkat(quarantineFd, record.id.text().c_str(), AT_REMOVEDIR);
    durableStepTaken();
}

bool SafetyCore::storedItemGone(const LogRecord& record) const {
    // Only "no such entry" proves it gone; another entry in its place proves
    // nothing, and whatever it is, it is not ours to delete. Once its purge
    // began, what is left of it may lie under the remains' name.
    const auto gone = [](const std::string& path) {
        return !fileInfo(path) && (errno == ENOENT || errno == ENOTDIR);
    };
    if (!record.storedPath || !gone(*record.storedPath)) return false;
    return !purgeBegan(record) || gone(parentPath(*record.storedPath) + "/" + purgeRemainsName(record.id));
}

bool SafetyCore::backAtOrigin(const LogRecord& record) const {
    // A newcomer at the origin that took the item's freed inode is not the item put back.
    const auto info = fileInfo(record.originalPath);
    return info && isItemAtOrigin(*info, record);
}

LogRecord SafetyCore::settledRecord(const LogRecord& record, Phase phase) const {
    LogRecord settled = record;
    settled.phase = phase;
    settled.date = now();
    settled.message = std::string(journal::kSettled);
    return settled;
}

void SafetyCore::settleInterrupted(const LogRecord& record, Phase phase) {
    m_log.append(settledRecord(record, phase));
    removeEmptyItemFolder(record);
}

void SafetyCore::removeEmptyItemFolder(const LogRecord& record) const {
    // rmdir keeps a folder that still holds anything.
    if (record.destination == Destination::quarantine &&
        ::rmdir((m_quarantineRoot + "/" + record.id.text()).c_str()) == 0)
        durableStepTaken();
}

} // namespace velmora
