// SystemStore.h: the privileged helper's own quarantine and journal for system-wide items.
//
// Every removal follows one pattern: SystemGuard approves the item, its
// identity and mark (Safety/EntryMark.h) must be the ones the caller saw, an
// intent record is journalled, the item moves with an exclusive no-follow
// rename into its own folder (Quarantine/<operation id>/<name>), its identity
// and mark are proved again, and the outcome is journalled. A caller that
// saw no mark is refused: device and inode alone cannot tell the item from
// a newcomer given its freed inode. An entry swapped in for the item goes back; should
// its place have been taken meanwhile, it stays and the outcome (done, with
// its identity) names it, so nothing in the store goes unrecorded. A crash
// between two steps leaves a journal that reconcile() settles. Folders of
// the store must be owned by `owner` with no group or other permission
// bits; nothing is repaired, an unsafe store does not open.
//
// Every public operation but daemonPlists() holds the store's mutex for its
// whole duration. Failures are SystemError values or the journal's own
// std::system_error.
#pragma once

#include "Platform/Clock.h"
#include "Platform/ProcessRunner.h"
#include "Platform/Uuid.h"
#include "Platform/FileIdentity.h"
#include "Safety/EntryMark.h"
#include "Safety/LogRecord.h"
#include "Safety/OperationLog.h"
#include "System/SystemGuard.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

class SystemStore {
public:
    // root is put in front of every system folder: empty for the real system.
    // Creates the store's folders (mode 0700, parents not created) and its
    // journal. Throws posix(store, errno) when a folder cannot be made and
    // unsafeStore when one is not a directory owned by `owner` without group
    // or other permission bits.
    SystemStore(const std::string& root, std::uint32_t owner, ProcessRunner run, Clock now);
    SystemStore(const SystemStore&) = delete;
    SystemStore& operator=(const SystemStore&) = delete;

    [[nodiscard]] const SystemGuard& guardian() const { return m_guardian; }
    [[nodiscard]] const std::string& quarantineFolder() const { return m_quarantine; }
    [[nodiscard]] const OperationLog& log() const { return m_log; }

    // The latest record of every operation, newest operation first.
    [[nodiscard]] std::vector<LogRecord> history();
    // Moves the item into quarantine if it still is `expecting` and bears
    // `mark` (Safety/EntryMark.h), before and after the move; answers the new operation's id.
    Uuid quarantine(const std::string& path, const FileIdentity& expecting, const EntryMark& mark,
                    const std::string& reason);
    // Puts the stored item back; never replaces what stands at its original place.
    void restore(const Uuid& id);
    // Deletes the stored item for good: the entry proven there, held while it
    // goes, first renamed to its remains' name (Files/DirectoryTree.h,
    // Safety/PurgeRemains.h), where a stopped purge leaves it to be restored
    // or purged; notRestorable, and nothing recorded purged, when the entry
    // deleted would not be that one.
    void purge(const Uuid& id);
    // Deletes every stored item older than 30 days; answers how many were deleted.
    int purgeExpired();
    // Enables or disables the launch daemon of the property list at `plistPath`
    // in launchd's system domain; journals nothing.
    void setDaemon(const std::string& plistPath, bool enabled);
    // The Label of every readable property list in the system's two daemon folders, duplicates kept.
    [[nodiscard]] std::vector<std::string> daemonPlists() const;
    // Settles operations an interruption left open: an intent becomes done or
    // failed; a done item no longer stored, under its name or its remains',
    // becomes purged when its purge had begun, restored when it stands at its
    // original place.
    void reconcile();

private:
    struct Stored {
        LogRecord record;    // the operation's latest record, a done one
        std::string folder;  // Quarantine/<id>
        std::string name;    // the item's name there
        // Where the item lies there: under its name, or once its purge began
        // under the remains' name (Safety/PurgeRemains.h) when anything stands there.
        std::string lies;
    };

    static std::string prepareJournal(const std::string& base, const std::string& quarantine, std::uint32_t owner);

    // The operation's done record and where its item must be; throws notRestorable otherwise.
    [[nodiscard]] Stored storedRecord(const Uuid& id) const;
    // storedRecord(), and the item really where it lies, with the recorded identity.
    [[nodiscard]] Stored locate(const Uuid& id) const;
    void purgeLocked(const Uuid& id);
    // The purged record (with `message` when an interruption is settled) and the empty id folder's removal.
    void finishPurge(const Stored& stored, std::optional<std::string_view> message);

    SystemGuard m_guardian;
    std::string m_base;
    std::string m_quarantine;
    std::uint32_t m_owner;
    ProcessRunner m_run;
    Clock m_now;
    OperationLog m_log;
    std::mutex m_mutex;
};

} // namespace velmora
