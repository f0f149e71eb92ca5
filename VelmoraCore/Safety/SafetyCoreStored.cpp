// Finished operations: restore, permanent deletion and the 30-day expiry.

#include "Safety/SafetyCore.h"

#include "Platform/DurableStep.h"
#include "Platform/KernelPath.h"
#include "Platform/UniqueFd.h"
#include "Files/DirectoryTree.h"
#include "Safety/ItemWorkers.h"
#include "Safety/JournalTexts.h"
#include "Safety/SafeMove.h"
#include "Safety/SafetyError.h"
#include "Safety/StoredItem.h"
#include "Support/PathText.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

namespace velmora {
namespace {

std::optional<std::string> canonicalFolder(const std::string& path) {
    const UniqueFd fd{::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    return fd ? realPath(fd.get()) : std::nullopt;
}

bool finished(const LogRecord& record) { return record.phase == Phase::done && record.storedPath.has_value(); }

// How many purges share one journal write of their began records, and one of their purged records.
constexpr std::size_t kPurgesPerJournalWrite = 500;

} // namespace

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
    (void)verifyStored(*record, stored, -1);

    if (fileInfo(record->originalPath)) throw SafetyError::destinationExists();
    if (const auto refusal = m_guard.destinationRefusal(record->originalPath)) throw SafetyError::refused(*refusal);
    std::filesystem::create_directories(parentPath(record->originalPath));
    try {
        safeMove(stored, record->originalPath, record->identity);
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
        try {
            (void)verifyStored(record, *record.storedPath, -1);
        } catch (const SafetyError&) {
            continue;
        }
        deleteStored(record);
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
    for (LogRecord& record : m_log.current()) current.emplace(record.id, std::move(record));
    const std::unordered_set<FileIdentity> protectedOwn = m_guard.ownIdentities();
    // Opened once for the list, without following a link on the way.
    const UniqueFd quarantine = openDirectoryChain(pathComponents(m_quarantineRoot));
    std::unordered_set<Uuid> attempted;
    std::vector<LogRecord> chunk;
    int failures = 0;
    // The chunk being deleted while the next one's items are proven.
    std::unique_ptr<PurgeInProgress> deleting;
    std::size_t taken = 0;     // ids looked at so far
    std::size_t settled = 0;   // ids all settled once the chunk being deleted is
    std::size_t reported = 0;
    const auto finishDeleting = [&] {
        if (deleting) failures += finishPurgeChunk(*deleting);
        deleting.reset();
        if (progress && settled > reported) progress(reported = settled);
    };
    const auto deleteChunk = [&] {
        // Its purged records go before the next chunk's began records.
        finishDeleting();
        deleting = beginPurgeChunk(std::move(chunk), protectedOwn, quarantine.get(), failures);
        settled = taken;
        chunk.clear();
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
            if (auto stored = purgeable(record, protectedOwn, quarantine.get())) chunk.push_back(std::move(*stored));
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
    if (const auto stored = purgeable(record, protectedOwn, -1)) deleteStored(*stored);
}

std::optional<LogRecord> SafetyCore::purgeable(const std::optional<LogRecord>& record,
                                               const std::unordered_set<FileIdentity>& protectedOwn, int quarantineFd) {
    if (!record || !finished(*record)) throw SafetyError::notRestorable();
    // A purge interrupted after its deletion left the item gone and the
    // operation open; finish it instead of refusing it for ever. An item
    // back at its origin was restored after the purge began: nothing to purge.
    if (record->message == journal::kPurgeBegan && storedItemGone(*record) && !backAtOrigin(*record)) {
        settleInterrupted(*record, Phase::purged);
        return std::nullopt;
    }
    const FileInfo info = verifyStored(*record, *record->storedPath, quarantineFd);
    if (m_guard.isProtected(info, protectedOwn)) throw SafetyError::notRestorable();
    return record;
}

struct SafetyCore::PurgeInProgress {
    std::vector<LogRecord> records;
    std::unique_ptr<bool[]> deleted;
    std::optional<ItemWorkers> workers;
};

std::unique_ptr<SafetyCore::PurgeInProgress> SafetyCore::beginPurgeChunk(
    std::vector<LogRecord> records, const std::unordered_set<FileIdentity>& protectedOwn, int quarantineFd,
    int& failures) {
    if (records.empty()) return nullptr;
    std::vector<LogRecord> began = records;
    for (LogRecord& record : began) record.message = std::string(journal::kPurgeBegan);
    try {
        m_log.append(began);
    } catch (const std::exception&) {
        failures += static_cast<int>(records.size());
        return nullptr;
    }
    auto chunk = std::make_unique<PurgeInProgress>();
    chunk->records = std::move(records);
    chunk->deleted.reset(new bool[chunk->records.size()]());
    // Each item is proven again just before it goes, as its check proved
    // it: an entry swapped in since, even one given the item's freed inode,
    // stays, and so does its operation, still to be purged. The clock and
    // the journal stay on the engine's thread.
    chunk->workers.emplace(chunk->records.size(), [this, &protectedOwn, quarantineFd, state = chunk.get()](std::size_t i) {
        const LogRecord& record = state->records[i];
        try {
            const FileInfo info = verifyStored(record, *record.storedPath, quarantineFd);
            if (m_guard.isProtected(info, protectedOwn)) return;
            deleteStoredTarget(record, quarantineFd);
            state->deleted[i] = true;
        } catch (...) {
            // Not deleted; counted when the chunk finishes.
        }
    });
    return chunk;
}

int SafetyCore::finishPurgeChunk(PurgeInProgress& chunk) {
    chunk.workers->finish();
    int failures = 0;
    std::vector<LogRecord> purged;
    purged.reserve(chunk.records.size());
    for (std::size_t i = 0; i < chunk.records.size(); ++i) {
        if (chunk.deleted[i])
            purged.push_back(purgedRecord(chunk.records[i]));
        else
            ++failures;
    }
    try {
        m_log.append(purged);
    } catch (const std::exception&) {
        // Deleted but not recorded: reconcile settles them from their began records.
        failures += static_cast<int>(purged.size());
    }
    return failures;
}

LogRecord SafetyCore::purgedRecord(const LogRecord& record) const {
    LogRecord purged = record;
    purged.phase = Phase::purged;
    purged.date = now();
    purged.message.reset();
    return purged;
}

void SafetyCore::deleteStored(const LogRecord& record) {
    LogRecord began = record;
    began.message = std::string(journal::kPurgeBegan);
    m_log.append(began);
    if (!record.storedPath) throw SafetyError::notRestorable();
    deleteStoredTarget(record, -1);
    m_log.append(purgedRecord(record));
}

void SafetyCore::deleteStoredTarget(const LogRecord& record, int quarantineFd) const {
    // A quarantined item goes with its whole id folder; a trashed one alone.
    const bool quarantined = record.destination == Destination::quarantine;
    const std::string folder = quarantined ? m_quarantineRoot : parentPath(*record.storedPath);
    const std::string name = quarantined ? record.id.text() : lastPathComponent(*record.storedPath);
    UniqueFd opened;
    int parent = quarantined ? quarantineFd : -1;
    if (parent < 0) {
        opened = openDirectoryChain(pathComponents(folder));
        if (!opened) throw std::system_error(errno, std::generic_category(), "Mazání " + folder);
        parent = opened.get();
    }
    const int error = removeTree(parent, name, record.identity.device);
    if (error != 0) throw std::system_error(error, std::generic_category(), "Mazání " + folder + "/" + name);
    durableStepTaken();
}

bool SafetyCore::storedItemGone(const LogRecord& record) const {
    // Only "no such entry" proves it gone; another entry in its place proves
    // nothing, and whatever it is, it is not ours to delete.
    if (!record.storedPath || fileInfo(*record.storedPath)) return false;
    return errno == ENOENT || errno == ENOTDIR;
}

bool SafetyCore::backAtOrigin(const LogRecord& record) const {
    const auto info = fileInfo(record.originalPath);
    return info && info->identity == record.identity;
}

void SafetyCore::settleInterrupted(const LogRecord& record, Phase phase) {
    LogRecord settled = record;
    settled.phase = phase;
    settled.date = now();
    settled.message = std::string(journal::kSettled);
    m_log.append(settled);
    // The item's folder is left empty; rmdir keeps one that still holds anything.
    if (record.destination == Destination::quarantine &&
        ::rmdir((m_quarantineRoot + "/" + record.id.text()).c_str()) == 0)
        durableStepTaken();
}

} // namespace velmora
