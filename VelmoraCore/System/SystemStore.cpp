#include "System/SystemStore.h"

#include "Platform/DurableStep.h"
#include "Platform/ExclusiveRename.h"
#include "Support/Unicode.h"
#include "Platform/UniqueFd.h"
#include "Files/DirectoryTree.h"
#include "Platform/FileInfo.h"
#include "Files/Measure.h"
#include "Safety/FailureRecord.h"
#include "Safety/JournalTexts.h"
#include "Safety/PurgeRemains.h"
#include "Safety/QuarantineLifetime.h"
#include "Safety/StoredItem.h"
#include "Support/PathText.h"
#include "System/LaunchDaemons.h"
#include "System/SystemError.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>

namespace velmora {
namespace {

constexpr std::string_view kBaseFolder = "/Library/Application Support/Velmora System";
constexpr std::size_t kReasonLength = 100;

// mkdir, then the lstat rules every folder of the store must meet.
void prepareFolder(const std::string& path, std::uint32_t owner) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        throw SystemError::posix(SystemError::Step::store, errno);
    struct stat status{};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != owner ||
        (status.st_mode & 077) != 0)
        throw SystemError::unsafeStore();
}

std::string firstCharacters(const std::string& text, std::size_t count) {
    std::string cut;
    std::size_t taken = 0;
    for (const std::string& character : graphemes(text)) {
        if (taken++ == count) break;
        cut += character;
    }
    return cut;
}

std::vector<std::string> allButLast(const std::vector<std::string>& components) {
    return {components.begin(), components.end() - 1};
}

// Removes an id folder once it is empty; a folder still holding something stays.
void removeFolder(const std::string& folder) {
    if (::rmdir(folder.c_str()) == 0) durableStepTaken();
}

// Whether the stored item is certainly gone: no entry stands at its place,
// nor under the remains' name its purge renames it to first. Another entry
// there proves nothing, and whatever it is, it is not ours to delete.
bool isGone(const std::string& folder, const std::string& name, const Uuid& id) {
    const UniqueFd dir = openDirectoryChain(pathComponents(folder));
    if (!dir) return errno == ENOENT;
    const auto absent = [&](const std::string& entry) { return !fileInfo(dir.get(), entry) && errno == ENOENT; };
    return absent(name) && absent(purgeRemainsName(id));
}

bool backAtOrigin(const LogRecord& record) {
    // A newcomer at the origin that took the item's freed inode is not the item put back.
    const std::optional<FileInfo> info = fileInfo(record.originalPath);
    return info && isItemAtOrigin(*info, record);
}

} // namespace

SystemStore::SystemStore(const std::string& root, std::uint32_t owner, ProcessRunner run, Clock now)
    : m_guardian{root},
      m_base(root + std::string(kBaseFolder)),
      m_quarantine(m_base + "/Quarantine"),
      m_owner(owner),
      m_run(std::move(run)),
      m_now(std::move(now)),
      m_log(prepareJournal(m_base, m_quarantine, owner)) {}

std::string SystemStore::prepareJournal(const std::string& base, const std::string& quarantine, std::uint32_t owner) {
    prepareFolder(base, owner);
    prepareFolder(quarantine, owner);
    return base + "/operations.jsonl";
}

std::vector<LogRecord> SystemStore::history() {
    std::lock_guard lock(m_mutex);
    return m_log.current();
}

Uuid SystemStore::quarantine(const std::string& path, const FileIdentity& expecting, const EntryMark& mark,
                             const std::string& reason) {
    std::lock_guard lock(m_mutex);
    const auto approved = m_guardian.check(path);
    if (!approved) throw SystemError::refused(approved.error());
    // A newcomer given the item's freed inode since the caller looked bears another mark.
    if (approved->identity != expecting || approved->mark != mark) throw SystemError::changed();
    // Stored, it could never be told from a newcomer given its inode.
    if (const auto info = fileInfo(path); info && !isRecognisable(*info))
        throw SystemError::refused(Refusal::unrecognisable());

    const std::vector<std::string> components = pathComponents(path);
    const std::string& name = components.back();
    const UniqueFd parent = openDirectoryChain(allButLast(components));
    if (!parent) throw SystemError::refused(Refusal::missing());

    const Uuid id = Uuid::random();
    const std::string folder = m_quarantine + "/" + id.text();
    LogRecord record{id,       m_now(), Phase::intent, Destination::quarantine, path, folder + "/" + name,
                     expecting, measure(path).bytes, firstCharacters(reason, kReasonLength), std::nullopt,
                     std::nullopt, std::nullopt};
    m_log.append(record);

    std::optional<FileInfo> stranded;  // an entry swapped in for the item that could not go back
    std::optional<FileInfo> moved;     // the item, read where it arrived
    const std::optional<SystemError> failure = [&]() -> std::optional<SystemError> {
        if (::mkdir(folder.c_str(), 0700) != 0) return SystemError::posix(SystemError::Step::quarantine, errno);
        const UniqueFd dir = openDirectoryChain(pathComponents(folder));
        if (!dir) return SystemError::posix(SystemError::Step::quarantine, errno);

        // A daemon still loaded from its property list would go on running after the move.
        if (approved->zone == SystemGuard::Zone::daemons && approved->label)
            (void)m_run(std::string(kLaunchctl), {"bootout", "system/" + *approved->label});

        if (const int error = renameExclusive(parent.get(), name, dir.get(), name)) {
            removeFolder(folder);
            return SystemError::posix(SystemError::Step::move, error);
        }
        moved = fileInfo(dir.get(), name);
        if (moved && moved->identity == expecting && bearsMark(*moved, mark)) return std::nullopt;
        if (renameExclusive(dir.get(), name, parent.get(), name) != 0) stranded = fileInfo(dir.get(), name);
        removeFolder(folder);
        return SystemError::changed();
    }();

    record.date = m_now();
    if (!failure) {
        // Should this append fail, the item stays stored and reconcile() settles it.
        record.phase = Phase::done;
        keepMark(record, *moved);
        m_log.append(record);
        return id;
    }
    if (stranded) {
        // Its place was taken before it could go back, so it stays in the
        // store: the outcome names it there, to be restored or deleted like
        // any stored item, and the caller learns the item changed.
        record.phase = Phase::done;
        record.identity = stranded->identity;
        keepMark(record, *stranded);
        record.bytes = measure(*record.storedPath).bytes;
        record.message = std::string(journal::kStranded);
        m_log.append(record);
        throw *failure;
    }
    appendFailure(m_log, record, failure->technicalDescription());
    throw *failure;
}

SystemStore::Stored SystemStore::storedRecord(const Uuid& id) const {
    const std::vector<LogRecord> records = m_log.current();
    const auto found = std::ranges::find(records, id, &LogRecord::id);
    if (found == records.end() || found->phase != Phase::done) throw SystemError::notRestorable();
    const std::string name = lastPathComponent(found->originalPath);
    Stored stored{*found, m_quarantine + "/" + id.text(), name, name};
    if (found->storedPath != stored.folder + "/" + stored.name) throw SystemError::notRestorable();
    return stored;
}

SystemStore::Stored SystemStore::locate(const Uuid& id) const {
    Stored stored = storedRecord(id);
    const UniqueFd dir = openDirectoryChain(pathComponents(stored.folder));
    // The remains first: what stands under the stored name beside them is not the item.
    if (dir && purgeBegan(stored.record) && fileInfo(dir.get(), purgeRemainsName(id)))
        stored.lies = purgeRemainsName(id);
    const std::optional<FileInfo> info = dir ? fileInfo(dir.get(), stored.lies) : std::nullopt;
    // A newcomer that took the item's name and its freed inode is not the item.
    if (!info || !isRecordedItem(*info, stored.record)) throw SystemError::notRestorable();
    return stored;
}

void SystemStore::restore(const Uuid& id) {
    std::lock_guard lock(m_mutex);
    Stored stored = locate(id);
    const auto classified = m_guardian.classify(stored.record.originalPath);
    if (!classified) throw SystemError::refused(classified.error());
    const std::vector<std::string>& components = classified->components;
    if (components.back() != stored.name) throw SystemError::refused(Refusal::missing());
    const UniqueFd parent = openDirectoryChain(allButLast(components));
    if (!parent) throw SystemError::refused(Refusal::missing());
    const UniqueFd dir = openDirectoryChain(pathComponents(stored.folder));
    if (!dir) throw SystemError::notRestorable();

    if (const int error = renameExclusive(dir.get(), stored.lies, parent.get(), stored.name)) {
        if (error == EEXIST) throw SystemError::destinationExists();
        throw SystemError::posix(SystemError::Step::restore, error);
    }
    stored.record.phase = Phase::restored;
    stored.record.date = m_now();
    m_log.append(stored.record);
    removeFolder(stored.folder);
}

void SystemStore::purge(const Uuid& id) {
    std::lock_guard lock(m_mutex);
    purgeLocked(id);
}

void SystemStore::purgeLocked(const Uuid& id) {
    Stored stored = storedRecord(id);
    // A purge interrupted after its deletion has nothing left to delete. An
    // item back at its origin was restored after the purge began: nothing to purge.
    if (stored.record.message == journal::kPurgeBegan && isGone(stored.folder, stored.name, id) &&
        !backAtOrigin(stored.record)) {
        finishPurge(stored, journal::kSettled);
        return;
    }
    stored = locate(id);
    const UniqueFd dir = openDirectoryChain(pathComponents(stored.folder));
    if (!dir) throw SystemError::notRestorable();
    // Held from its proof to its end, so what goes is the entry proven here,
    // whatever takes its name in between.
    const auto proven = proveEntry(dir.get(), stored.lies, [&](const FileInfo& entry) {
        return isRecordedItem(entry, stored.record);
    });
    if (!proven) throw SystemError::notRestorable();

    stored.record.message = std::string(journal::kPurgeBegan);
    m_log.append(stored.record);
    const int result =
        removeProven(dir.get(), stored.lies, *proven, stored.record.identity.device, purgeRemainsName(id));
    durableStepTaken();
    if (result == ESTALE) throw SystemError::notRestorable();
    if (result != 0) throw SystemError::posix(SystemError::Step::delete_, result);
    finishPurge(stored, std::nullopt);
}

void SystemStore::finishPurge(const Stored& stored, std::optional<std::string_view> message) {
    LogRecord record = stored.record;
    record.phase = Phase::purged;
    record.date = m_now();
    record.message = message ? std::optional<std::string>(*message) : std::nullopt;
    m_log.append(record);
    removeFolder(stored.folder);
}

int SystemStore::purgeExpired() {
    std::lock_guard lock(m_mutex);
    const Date cutoff = m_now() - kQuarantineLifetime;
    int purged = 0;
    for (const LogRecord& record : m_log.current()) {
        if (record.phase != Phase::done || record.date >= cutoff) continue;
        try {
            purgeLocked(record.id);
            ++purged;
        } catch (const std::exception&) {
            // One item that cannot go must not keep the others.
        }
    }
    return purged;
}

void SystemStore::reconcile() {
    std::lock_guard lock(m_mutex);
    for (const LogRecord& record : m_log.current()) {
        if (record.phase == Phase::intent) {
            LogRecord settled = record;
            const std::optional<FileInfo> info = record.storedPath ? fileInfo(*record.storedPath) : std::nullopt;
            settled.phase = info && info->identity == record.identity ? Phase::done : Phase::failed;
            settled.date = m_now();
            settled.message = std::string(journal::kSettled);
            if (info && info->identity != record.identity) {
                // Only our move puts an entry into the item's folder: another
                // entry there was swapped in for the item and could not go
                // back before the interruption. Named, it stays reachable.
                settled.phase = Phase::done;
                settled.identity = info->identity;
                settled.bytes = measure(*record.storedPath).bytes;
                settled.message = std::string(journal::kStranded);
            }
            // What it found stored is known again by its mark, as after a move that finished.
            if (info) keepMark(settled, *info);
            m_log.append(settled);
        } else if (record.phase == Phase::done) {
            // A purge or restore interrupted after it had acted leaves a done
            // record whose item is no longer stored; left so, it could never
            // be purged or restored again. A purge never puts an item back,
            // so one at its origin was restored.
            const std::string folder = m_quarantine + "/" + record.id.text();
            const std::string name = lastPathComponent(record.originalPath);
            if (record.storedPath != folder + "/" + name || !isGone(folder, name, record.id)) continue;
            if (backAtOrigin(record)) {
                LogRecord settled = record;
                settled.phase = Phase::restored;
                settled.date = m_now();
                settled.message = std::string(journal::kSettled);
                m_log.append(settled);
                removeFolder(folder);
            } else if (record.message == journal::kPurgeBegan) {
                finishPurge({record, folder, name, name}, journal::kSettled);
            }
        }
    }
}

} // namespace velmora
