// SafetyCore.h: the user-side cleanup engine.
//
// Nothing found is removed directly. prepare() turns requests into a plan
// (every path checked by the guard, nested requests folded, the last copy
// of a duplicate kept, every item measured); execute() runs a plan once,
// within 900 seconds, on the engine that made it. Every destructive step
// follows one pattern: check the path again and compare it with the planned
// identity, journal an intent record, act (a no-follow exclusive rename into
// Quarantine/<UUID>/<name> or by the Trash mover, which proves the moved
// entry is the planned item, or a deletion), journal the outcome. execute(),
// purge() of a list and emptyTrash() take their items in chunks of a few
// hundred: the chunk's intent records go to the journal in one synced append
// before any of its items is acted on, each item is still read again just
// before its own step, and the chunk's outcomes go in one synced append
// after. An item going to the quarantine that is known by its generation
// rather than its birth is held from the check before its intent to its
// move, so that generation is read once, as many of them at a time as the
// descriptors the process may still open allow (Platform/DescriptorRoom.h). As a purge chunk's notes that the purge began precede every
// deletion, a stored item's own deletion starts by renaming it beside
// itself to its remains' name (PurgeRemains.h): an item still under its
// stored name is whole, and what a stopped deletion left is restored or
// purged from there. restore()
// and purge() act on finished operations named by their journal id;
// purgeExpired() deletes quarantined items after 30 days;
// prepareEmptyTrash() and emptyTrash() delete the Trash's entries for good;
// reconcile() settles whatever an interruption left between a step and its
// record. The journal is the only state that outlives the engine.
//
// In dryRunOnly mode the engine plans but refuses to move or delete. Public
// operations run one at a time (the engine's own mutex); inside one, the
// steps that touch only their own item (a chunk's quarantine moves, the
// deletions of a purge chunk or of the Trash's entries, a plan's
// measurements) run on a few threads, while the Trash mover and the journal
// are used on the calling thread alone. Every date written or compared comes
// from the injected clock, which the moves read on their threads, one call
// at a time; no date tells a stored item from a stranger, its birth kept in
// its outcome record does (Safety/StoredItem.h). Operations that act on the
// disk throw SafetyError, the journal's errors or the platform's.
#pragma once

#include "Platform/Clock.h"
#include "Platform/Uuid.h"
#include "Safety/CleanupPlan.h"
#include "Platform/FileInfo.h"
#include "Platform/HeldEntry.h"
#include "Safety/LogRecord.h"
#include "Safety/OperationLog.h"
#include "Safety/PathGuard.h"
#include "Safety/QuarantineLifetime.h"
#include "Safety/Trashing.h"
#include "Safety/TrashPlan.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

namespace velmora {

enum class Mode { dryRunOnly, live };

class SafetyCore {
public:
    static constexpr int quarantineDays = kQuarantineDays;
    static constexpr double planLifetime = 900.0;

    // Makes `dataDir`/Quarantine (0700) and opens `dataDir`/operations.jsonl.
    // Without a Trash folder the engine uses the guard's home + "/.Trash".
    // Throws the platform's error, the journal's, or
    // SafetyError::system("Karanténa není dostupná").
    SafetyCore(PathGuard guard, Mode mode, const std::string& dataDir, std::shared_ptr<const Trashing> trasher,
               std::optional<std::string> trashRoot, Clock now);
    SafetyCore(const SafetyCore&) = delete;
    SafetyCore& operator=(const SafetyCore&) = delete;

    [[nodiscard]] const PathGuard& pathGuard() const { return m_guard; }
    [[nodiscard]] Mode mode() const { return m_mode; }
    // Serialises itself; the pages read the history from it on any thread.
    [[nodiscard]] const OperationLog& log() const { return m_log; }
    [[nodiscard]] const std::string& quarantineRoot() const { return m_quarantineRoot; }
    [[nodiscard]] const std::string& trashRoot() const { return m_trashRoot; }

    // Never throws and changes nothing on disk; allowed in both modes. A
    // request to move into the Trash what already lies in the Trash folder
    // is refused (alreadyInTrash), at planning and again before the move.
    [[nodiscard]] CleanupPlan prepare(const std::vector<CleanupRequest>& requests);
    // One result per item, in plan order. Throws only its gates, before
    // touching anything: dryRunOnly (the plan stays open), unknownPlan,
    // planExpired (the plan is used up all the same). With stopOnFailure,
    // an item that failed and is still in place skips every later item.
    [[nodiscard]] std::vector<ItemResult> execute(const CleanupPlan& plan, bool stopOnFailure);

    // Puts a finished operation's item back where it came from.
    void restore(const Uuid& id);
    // The finished quarantine operations older than 30 days; both modes.
    [[nodiscard]] std::vector<LogRecord> expired() const;
    // Deletes what expired() lists and is still where the engine put it; the count deleted.
    int purgeExpired();
    // Deletes a finished operation's stored item for good.
    void purge(const Uuid& id);
    // Purges each id in order; the number that failed (every id when the
    // journal cannot be read). Throws only dryRunOnly. `progress`, when
    // given, hears on the calling thread how many of the ids are settled,
    // after each write of outcomes and at the end.
    int purge(const std::vector<Uuid>& ids, const std::function<void(std::size_t)>& progress = {});

    // The user's own Trash entries that may be deleted; never throws.
    [[nodiscard]] TrashPlan prepareEmptyTrash();
    // Gates as execute(), then changedSincePlan when the Trash folder is no
    // longer where it was; every item is attempted. `progress`, when given,
    // hears on the calling thread how many of the items are settled, after
    // each write of outcomes.
    [[nodiscard]] std::vector<ItemResult> emptyTrash(const TrashPlan& plan,
                                                     const std::function<void(std::size_t)>& progress = {});

    // Appends an outcome for every operation an interruption left open: an
    // intent becomes done or failed (done naming another entry that an
    // interrupted move left in the item's quarantine folder); an emptying's
    // intent becomes failed when its entry, known by the identity and mark
    // the intent keeps, still stands under its name or its remains' name,
    // else emptied; a done item no longer stored (nor left under its
    // remains' name) becomes restored when it stands at its origin, purged
    // when its purge had begun. Moves nothing but an emptying's entry found
    // under its remains' name, back to its own name or, when that was taken
    // meanwhile, the next free one the Trash mover would give it; deletes
    // nothing but the empty folder a settled item left in the quarantine.
    // Allowed in both modes.
    void reconcile();

private:
    void requireLive() const;
    // Removes the plan from the open plans and tests its age.
    void admitPlan(const Uuid& id, Date created);
    // The injected clock, read one call at a time, as the moves of a chunk
    // date their own outcomes on several threads.
    [[nodiscard]] Date now() const {
        const std::lock_guard lock(m_clockMutex);
        return m_now();
    }

    // The items of a chunk that passed their checks again (their places in
    // the chunk), their intents, in item order, and for each the entry its
    // check held, if any, for its move.
    struct CheckedChunk {
        std::vector<std::size_t> approved;
        std::vector<LogRecord> intents;
        std::vector<std::optional<HeldLook>> held;
    };
    // Checks the items again; a refused one gets its result and no intent.
    // At most `holds` of the items going to the quarantine are held from
    // their check to their move (PathGuard's check with a hold).
    [[nodiscard]] CheckedChunk checkChunk(std::span<const PlanItem> items, std::span<ItemResult> results,
                                          PathGuard::Scope& scope, std::size_t holds) const;
    // Journals the intents of the items checked in one append, moves them
    // (the quarantined ones side by side on a few threads, while `meanwhile`
    // runs here) and journals their outcomes in item order in one append.
    // The quarantine folder's descriptor serves every item when given (not
    // negative). Each held entry is let go once its move has ended.
    void executeChunk(std::span<const PlanItem> items, std::span<ItemResult> results, CheckedChunk& checked,
                      int quarantineFd, const std::function<void()>& meanwhile);
    // The intent of an item that passes every check again; throws its
    // refusal. With `held`, the check keeps hold of the entry there.
    [[nodiscard]] LogRecord intentRecord(const PlanItem& item, PathGuard::Scope& scope,
                                         std::optional<HeldLook>* held) const;
    // Moves the item into the quarantine folder its intent names; what was
    // read of it there. Touches nothing but the item and its own folder, so
    // the items of a chunk move on several threads at once. An entry its
    // check held is moved as held.
    FileInfo moveIntoQuarantine(const PlanItem& item, const LogRecord& intent, int quarantineFd,
                                std::optional<HeldLook> entry) const;
    // Refuses a Trash move of what already lies in the Trash folder.
    [[nodiscard]] std::optional<Refusal> trashMoveRefusal(const std::string& path) const;
    // Proves the stored entry is the recorded item where the engine put it; what it read of it.
    // A quarantined item is looked up through the quarantine folder's descriptor when one is given (not negative).
    FileInfo verifyStored(const LogRecord& record, const std::string& stored, int quarantineFd) const;
    [[nodiscard]] std::optional<LogRecord> currentRecord(const Uuid& id) const;
    [[nodiscard]] std::vector<LogRecord> expiredLocked() const;
    // Purges the operation whose current record is given (none: not in the journal).
    void purgeLocked(const std::optional<LogRecord>& record, const std::unordered_set<FileIdentity>& protectedOwn);
    // What purging an operation takes: its stored item, proven where it lies
    // now (storedItemPath), deleted; or, when an interrupted purge already
    // deleted it, only the record that settles it.
    struct PurgeTarget {
        LogRecord record;
        std::string item;
        bool alreadyDeleted = false;
    };
    // Throws the refusal.
    [[nodiscard]] PurgeTarget purgeable(const std::optional<LogRecord>& record,
                                        const std::unordered_set<FileIdentity>& protectedOwn, int quarantineFd) const;
    // A purge chunk whose began records are written and whose items are
    // being deleted, side by side on a few threads.
    struct PurgeInProgress;
    // Journals the purges begun in one append and starts deleting the items
    // (none when the append failed: they then count as failed). `positions`
    // holds each target's place in the purged list.
    [[nodiscard]] std::unique_ptr<PurgeInProgress> beginPurgeChunk(
        std::vector<PurgeTarget> targets, std::vector<std::size_t> positions,
        const std::unordered_set<FileIdentity>& protectedOwn, int quarantineFd);
    // Waits for the deletions and journals the chunk's outcomes in item
    // order: in one append, or, while deletions last, those ended by then in
    // a few; after each append `journalled` hears how many targets the
    // journal has. The number that failed.
    int finishPurgeChunk(PurgeInProgress& chunk, const std::function<void(std::size_t)>& journalled);
    [[nodiscard]] LogRecord purgedRecord(const LogRecord& record) const;
    // Journals the purge begun, deletes the item found at `item`, journals it purged.
    void deleteStored(const LogRecord& record, const std::string& item);
    // Deletes the stored item found at `item`, proven there again and held
    // while it goes, and records nothing; an item still under its stored
    // name is first renamed to the remains' name (PurgeRemains.h), where a
    // deletion that fails after that step leaves it. Throws
    // notRestorable when the entry there is not the item (or, given
    // `protectedOwn`, is protected), or was not the entry deleted. A
    // quarantined item goes through the quarantine folder's descriptor when
    // one is given (not negative), and its emptied folder after it. Touches
    // nothing but the item, so the items of a chunk go on several threads at once.
    void deleteStoredTarget(const LogRecord& record, const std::string& item, int quarantineFd,
                            const std::unordered_set<FileIdentity>* protectedOwn) const;
    [[nodiscard]] bool storedItemGone(const LogRecord& record) const;
    [[nodiscard]] bool backAtOrigin(const LogRecord& record) const;
    // The outcome an interruption kept from the journal.
    [[nodiscard]] LogRecord settledRecord(const LogRecord& record, Phase phase) const;
    // Appends the settled record; takes the item's emptied folder out of the quarantine.
    void settleInterrupted(const LogRecord& record, Phase phase);
    void removeEmptyItemFolder(const LogRecord& record) const;

    // The entry at `path` when it may be deleted; `protectedOwn` as PathGuard::ownIdentities() gives them.
    [[nodiscard]] std::optional<FileInfo> trashEntry(const std::string& path,
                                                     const std::unordered_set<FileIdentity>& protectedOwn) const;
    // The user's own entry, neither dataless nor protected.
    [[nodiscard]] bool isEmptiable(const FileInfo& entry, const std::unordered_set<FileIdentity>& protectedOwn) const;
    // Whether what the entry's name shows is the planned entry, still emptiable.
    [[nodiscard]] bool isPlannedEntry(const TrashItem& item, const FileInfo& entry,
                                      const std::unordered_set<FileIdentity>& protectedOwn) const;
    // Checks the chunk's entries again, journals the intents of those that
    // pass in one append, deletes them side by side and journals their
    // outcomes in plan order in one append.
    void emptyTrashChunk(std::span<const TrashItem> items, std::span<ItemResult> results, int trashFd,
                         const std::unordered_set<FileIdentity>& protectedOwn);
    // Proves the entry in the Trash folder `trashFd` and deletes it, held
    // from its proof to its deletion, by way of the remains' name of the
    // operation `id`; records nothing. 0, ESTALE when the entry there is not
    // the planned one (or was not the one deleted), else the deletion's
    // errno. An entry whose deletion failed part way goes back from the
    // remains' name to its own, or to the next free one the Trash mover
    // would give it when its own was taken meanwhile. Touches nothing but
    // the entry, so the entries of a chunk go on several threads at once.
    [[nodiscard]] int emptyTrashItem(const TrashItem& item, const Uuid& id, int trashFd,
                                     const std::unordered_set<FileIdentity>& protectedOwn) const;
    [[nodiscard]] std::optional<std::string> findInTrash(const FileIdentity& identity) const;
    [[nodiscard]] std::vector<std::string> trashNames() const;

    PathGuard m_guard;
    Mode m_mode;
    std::shared_ptr<const Trashing> m_trasher;
    Clock m_now;
    std::string m_quarantineRoot;
    std::string m_trashRoot;
    OperationLog m_log;
    std::unordered_set<Uuid> m_openPlans;
    mutable std::mutex m_mutex;
    mutable std::mutex m_clockMutex;
};

} // namespace velmora
