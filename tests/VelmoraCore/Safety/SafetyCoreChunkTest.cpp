// Runs of many items: the engine journals the intents of a chunk of items in
// one append before any of them moves and their outcomes in one append
// after. The records must be those of a run item by item, a failure inside
// a chunk must stay that item's, and an interruption inside a chunk must be
// settled item by item by reconcile.
#include "EngineSandbox.h"

#include "Platform/DurableStep.h"
#include "Safety/OperationLog.h"
#include "Safety/PurgeRemains.h"
#include "Safety/JournalTexts.h"
#include "Safety/SafetyError.h"
#include "Safety/StoredItem.h"
#include "Support/PathText.h"
#include "Support/ThrowawayTree.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::EngineSandbox;

// More than one chunk's worth of items, so a run crosses a chunk's end.
constexpr int kManyItems = 1'100;
// The item whose quarantine folder is taken before the run, so its move fails after its intent.
constexpr int kFailing = 250;
// The item of a purge list whose deletion an interrupted purge already did.
constexpr int kSettledLater = 600;

class Chunks : public EngineSandbox {
protected:
    // Many small files; every third goes to the Trash, the rest to the quarantine.
    std::vector<CleanupRequest> manyFindings(int count) {
        std::vector<CleanupRequest> requests;
        for (int i = 0; i < count; ++i) {
            const std::string file =
                fixture->write("Library/Caches/com.example.many/" + std::to_string(i / 100) + "/item-" +
                                   std::to_string(i) + ".cache",
                               "cache");
            requests.push_back(request(file, i % 3 == 0 ? Destination::trash : Destination::quarantine));
        }
        return requests;
    }

    // The records an item's operation must have, in file order: an intent
    // with the plan's fields, then its outcome with the same fields.
    std::vector<LogRecord> expectedRecords(const SafetyCore& engine, const PlanItem& item,
                                           const std::optional<SafetyError>& error) const {
        if (error == SafetyError::skipped()) return {};
        LogRecord intent{item.id,
                         clockNow,
                         Phase::intent,
                         item.destination,
                         item.approved.path,
                         std::nullopt,
                         item.approved.identity,
                         item.measurement.bytes,
                         item.reason,
                         std::nullopt,
                         std::nullopt,
                         std::nullopt};
        if (item.destination == Destination::quarantine)
            intent.storedPath = engine.quarantineRoot() + "/" + item.id.text() + "/" + lastPathComponent(item.approved.path);
        LogRecord outcome = intent;
        outcome.phase = error ? Phase::failed : Phase::done;
        if (error) outcome.message = error->technicalDescription();
        return {intent, outcome};
    }

    static std::map<Uuid, std::vector<LogRecord>> recordsById(const SafetyCore& engine) {
        std::map<Uuid, std::vector<LogRecord>> byId;
        for (LogRecord& record : engine.log().records()) byId[record.id].push_back(std::move(record));
        return byId;
    }
};

// A run item by item is the one that may stop at a failure; the batched run
// must journal, per item, exactly what it journals.
TEST_F(Chunks, ABatchedRunJournalsTheRecordsOfARunItemByItem) {
    for (const bool oneByOne : {false, true}) {
        fixture.emplace();
        auto engine = core();
        const CleanupPlan plan = engine->prepare(manyFindings(kManyItems));
        ASSERT_EQ(plan.items.size(), static_cast<std::size_t>(kManyItems));
        // Taken before the run: the move of this one quarantined item fails after its intent.
        ASSERT_EQ(plan.items[kFailing].destination, Destination::quarantine);
        fs::create_directory(engine->quarantineRoot() + "/" + plan.items[kFailing].id.text());
        // Replaced after planning (by another file, made while the item still
        // holds its inode): refused before its intent, so no record at all.
        const std::string replaced = plan.items[kFailing + 1].approved.path;
        fs::rename(fixture->write(replaced.substr(fixture->path("").size()) + ".new", "new"), replaced);

        const auto results = engine->execute(plan, oneByOne);
        ASSERT_EQ(results.size(), plan.items.size());
        const auto journalled = recordsById(*engine);
        // The items move side by side, yet their intents and their outcomes
        // are each journalled in plan order.
        std::vector<Uuid> intentOrder;
        std::vector<Uuid> outcomeOrder;
        for (const LogRecord& record : engine->log().records())
            (record.phase == Phase::intent ? intentOrder : outcomeOrder).push_back(record.id);
        std::vector<Uuid> planOrder;
        for (const PlanItem& item : plan.items)
            if (journalled.contains(item.id)) planOrder.push_back(item.id);
        EXPECT_EQ(intentOrder, planOrder) << (oneByOne ? "one by one" : "batched");
        EXPECT_EQ(outcomeOrder, planOrder) << (oneByOne ? "one by one" : "batched");
        for (std::size_t i = 0; i < plan.items.size(); ++i) {
            const PlanItem& item = plan.items[i];
            const std::string where = (oneByOne ? "one by one, item " : "batched, item ") + std::to_string(i);
            EXPECT_EQ(results[i].id, item.id) << where << ": the results keep plan order";
            EXPECT_EQ(results[i].path, item.approved.path) << where;
            if (i == kFailing + 1) {
                EXPECT_EQ(results[i].error, oneByOne ? SafetyError::skipped() : SafetyError::changedSincePlan())
                    << where;
                EXPECT_FALSE(journalled.contains(item.id)) << where;
                continue;
            }
            // What the journal must say of the item: it failed, it was skipped, or it went.
            std::optional<SafetyError> journalledError;
            if (i == kFailing) {
                ASSERT_TRUE(results[i].error) << where;
                EXPECT_EQ(results[i].error->kind(), SafetyError::Kind::system) << where;
                journalledError = results[i].error;
            } else if (oneByOne && i > kFailing) {
                EXPECT_EQ(results[i].error, SafetyError::skipped()) << where << ": the failed item stayed in place";
                journalledError = SafetyError::skipped();
            } else {
                EXPECT_FALSE(results[i].error) << where;
            }
            const auto found = journalled.find(item.id);
            const std::vector<LogRecord> records = found == journalled.end() ? std::vector<LogRecord>{} : found->second;
            std::vector<LogRecord> expected = expectedRecords(*engine, item, journalledError);
            // Only the Trash mover knows where a Trash item went.
            if (!journalledError && item.destination == Destination::trash && !records.empty()) {
                const auto& went = records.back().storedPath;
                EXPECT_TRUE(went && exists(*went)) << where;
                expected.back().storedPath = went;
            }
            // A stored item's outcome keeps its birth, read where it is kept.
            if (!journalledError && !records.empty() && records.back().storedPath) {
                const auto kept = fileInfo(*records.back().storedPath);
                EXPECT_TRUE(kept) << where;
                if (kept) keepMark(expected.back(), *kept);
            }
            EXPECT_EQ(records, expected) << where;
            EXPECT_EQ(exists(item.approved.path), journalledError.has_value())
                << where << ": the failed and the skipped stay, the others went";
        }
        if (::testing::Test::HasFailure()) return;
    }
}

// Each outcome is dated when its own move ends, not once the whole chunk has
// moved and the next chunk has been checked.
TEST_F(Chunks, EachOutcomeIsDatedWhenItsOwnMoveEnds) {
    std::vector<CleanupRequest> requests;
    for (CleanupRequest& request : manyFindings(600)) {
        request.destination = Destination::trash;
        requests.push_back(std::move(request));
    }
    // A clock that moves a second at every reading, so each date tells when it was read.
    int readings = 0;
    auto engine = fixture->core(Mode::live, {}, nullptr, [&] { return clockNow + std::chrono::seconds(++readings); });
    const CleanupPlan plan = engine->prepare(requests);
    (void)engine->execute(plan, false);
    std::vector<Date> outcomes;
    std::vector<Date> intents;
    for (const LogRecord& record : engine->log().records())
        (record.phase == Phase::intent ? intents : outcomes).push_back(record.date);
    ASSERT_EQ(outcomes.size(), plan.items.size());
    ASSERT_EQ(intents.size(), plan.items.size());
    EXPECT_TRUE(std::ranges::is_sorted(outcomes)) << "dated in the order they moved";
    EXPECT_EQ(std::ranges::adjacent_find(outcomes), outcomes.end()) << "each at its own move";
    // The second chunk is checked, and its intents dated, after the first chunk's Trash moves.
    EXPECT_LT(outcomes[499], intents[500]);
}

// The stored items of a purge list are proven before the chunk's first
// records, and each is read again just before it goes: one swapped for
// another entry in between stays, and so does its operation.
TEST_F(Chunks, AnEntrySwappedInAfterThePurgeRecordsStays) {
    auto engine = core();
    std::vector<Uuid> ids;
    for (const ItemResult& result : engine->execute(engine->prepare(manyFindings(4)), false)) {
        ASSERT_FALSE(result.error);
        ids.push_back(result.id);
    }
    const std::string swapped = *latest(*engine, ids[2])->storedPath;
    bool done = false;
    setDurableStepHook([&] {
        if (done) return;
        done = true;
        const std::string newcomer = swapped + ".newcomer";
        { std::ofstream(newcomer) << "someone else's"; }
        fs::rename(newcomer, swapped);
    });
    const int failures = engine->purge(ids);
    setDurableStepHook({});
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(test::readWholeFile(swapped), "someone else's");
    EXPECT_EQ(latest(*engine, ids[2])->phase, Phase::done);
    for (const std::size_t i : {0u, 1u, 3u}) EXPECT_EQ(latest(*engine, ids[i])->phase, Phase::purged) << i;
}

// The deletions of a long list run side by side; the records must still be
// those of a list purged item by item, in the list's order, the outcome of
// a purge that only settles what an interrupted one deleted included.
TEST_F(Chunks, APurgeListJournalsEachItemInTheListsOrder) {
    auto engine = core();
    std::vector<Uuid> ids;
    for (const ItemResult& result : engine->execute(engine->prepare(manyFindings(kManyItems)), false)) {
        ASSERT_FALSE(result.error);
        ids.push_back(result.id);
    }
    // Not the order they were set aside in.
    std::ranges::reverse(ids);
    std::vector<std::string> stored;
    {
        const auto setAside = recordsById(*engine);
        for (const Uuid& id : ids) stored.push_back(*setAside.at(id).back().storedPath);
    }
    // Replaced by a newcomer before the purge: refused before any record of its purge.
    // Renamed over the item, so it cannot be given the item's freed inode number.
    const Uuid replaced = ids[kFailing];
    { std::ofstream(stored[kFailing] + ".newcomer") << "newcomer"; }
    fs::rename(stored[kFailing] + ".newcomer", stored[kFailing]);
    // Deleted by an earlier purge that was interrupted before its last record;
    // in the second chunk, so its outcome is due after the first chunk's.
    const Uuid settled = ids[kSettledLater];
    {
        LogRecord began = *latest(*engine, settled);
        began.message = std::string(journal::kPurgeBegan);
        OperationLog(engine->log().path()).append(began);
        fs::remove(stored[kSettledLater]);
    }

    EXPECT_EQ(engine->purge(ids), 1);
    std::vector<Uuid> purgedOrder;
    for (const LogRecord& record : engine->log().records())
        if (record.phase == Phase::purged) purgedOrder.push_back(record.id);
    std::vector<Uuid> expectedOrder = ids;
    std::erase(expectedOrder, replaced);
    ASSERT_EQ(purgedOrder.size(), expectedOrder.size());
    const auto outOfOrder = std::ranges::mismatch(purgedOrder, expectedOrder).in1;
    EXPECT_TRUE(outOfOrder == purgedOrder.end())
        << "purged record " << outOfOrder - purgedOrder.begin() << " is the list's item "
        << std::ranges::find(expectedOrder, *outOfOrder) - expectedOrder.begin();
    const auto journalled = recordsById(*engine);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::vector<LogRecord>& records = journalled.at(ids[i]);
        if (ids[i] == replaced) {
            EXPECT_EQ(records.size(), 2u) << "no purge record for the refused item";
            EXPECT_EQ(test::readWholeFile(stored[i]), "newcomer");
            continue;
        }
        ASSERT_EQ(records.size(), 4u) << i;
        EXPECT_EQ(records[2].phase, Phase::done) << i;
        EXPECT_EQ(records[2].message, journal::kPurgeBegan) << i;
        LogRecord expectedPurged = records[1];
        expectedPurged.phase = Phase::purged;
        if (ids[i] == settled) expectedPurged.message = std::string(journal::kSettled);
        EXPECT_EQ(records[3], expectedPurged) << i << ": the purged record is its own item's";
        EXPECT_FALSE(exists(stored[i])) << i;
        if (records[1].destination == Destination::quarantine) {
            EXPECT_FALSE(exists(parentPath(stored[i]))) << i << ": its quarantine folder went with it";
        }
    }
}

// A long purge list tells how far it has come while it runs: each count it
// reports is a prefix of the list whose every item the journal has settled
// (purged, or left alone as refused), never one still to be deleted.
TEST_F(Chunks, APurgeListReportsOnlyWhatTheJournalHasSettled) {
    auto engine = core();
    std::vector<Uuid> ids;
    for (const ItemResult& result : engine->execute(engine->prepare(manyFindings(kManyItems)), false)) {
        ASSERT_FALSE(result.error);
        ids.push_back(result.id);
    }
    const std::string refused = *latest(*engine, ids[kFailing])->storedPath;
    { std::ofstream(refused + ".newcomer") << "newcomer"; }
    fs::rename(refused + ".newcomer", refused);

    std::vector<std::size_t> reports;
    const int failures = engine->purge(ids, [&](std::size_t settled) {
        reports.push_back(settled);
        const auto journalled = recordsById(*engine);
        for (std::size_t i = 0; i < settled; ++i) {
            const Phase phase = journalled.at(ids[i]).back().phase;
            if (i == static_cast<std::size_t>(kFailing))
                EXPECT_EQ(journalled.at(ids[i]).size(), 2u) << "refused, nothing begun";
            else
                ASSERT_EQ(phase, Phase::purged) << "reported " << settled << " while item " << i << " was not purged";
        }
    });

    EXPECT_EQ(failures, 1);
    ASSERT_GE(reports.size(), 2u) << "a list longer than a chunk reports before its end";
    EXPECT_TRUE(std::ranges::is_sorted(reports) && std::ranges::adjacent_find(reports) == reports.end())
        << "every report comes further";
    EXPECT_EQ(reports.back(), ids.size());
}

// Emptying a Trash of more entries than a chunk holds: a chunk's intents are
// all on disk before any of its entries is deleted, and the records of each
// entry are those of an emptying entry by entry, in plan order, an entry
// replaced before its check and one swapped for a stranger's file after its
// intent each failing alone.
TEST_F(Chunks, AnEmptyingJournalsAChunksIntentsBeforeAnyOfItsDeletions) {
    std::vector<std::string> entries;
    for (int i = 0; i < kManyItems; ++i)
        entries.push_back(fixture->write(".Trash/entry " + std::to_string(i) + ".txt", "trashed"));
    auto engine = core();
    const TrashPlan plan = engine->prepareEmptyTrash();
    ASSERT_EQ(plan.items.size(), entries.size());
    // Replaced after planning by a file made while the entry still holds its inode.
    const std::string replaced = plan.items[kFailing + 1].path;
    fs::rename(fixture->write(".Trash/" + lastPathComponent(replaced) + ".new", "new"), replaced);
    // The first chunk's last entry, whose deletion comes after the first one's.
    const std::string swapped = plan.items[499].path;

    // The intents, and the other records, the journal held at the first deletion.
    std::optional<std::pair<int, int>> journalAtFirstDeletion;
    setDurableStepAheadHook([&] {
        if (journalAtFirstDeletion) return;
        journalAtFirstDeletion.emplace(0, 0);
        for (const LogRecord& record : engine->log().records())
            ++(record.phase == Phase::intent ? journalAtFirstDeletion->first : journalAtFirstDeletion->second);
        fs::rename(swapped, swapped + ".aside");
        fs::rename(fixture->write(".Trash/stranger", "stranger"), swapped);
    });
    const auto results = engine->emptyTrash(plan);
    setDurableStepAheadHook({});

    EXPECT_EQ(journalAtFirstDeletion, std::pair(499, 0))
        << "the first chunk's intents, but the replaced entry's, and nothing else";
    ASSERT_EQ(results.size(), plan.items.size());
    const auto journalled = recordsById(*engine);
    std::vector<Uuid> intentOrder;
    std::vector<Uuid> outcomeOrder;
    for (const LogRecord& record : engine->log().records())
        (record.phase == Phase::intent ? intentOrder : outcomeOrder).push_back(record.id);
    std::vector<Uuid> planOrder;
    for (const ItemResult& result : results)
        if (journalled.contains(result.id)) planOrder.push_back(result.id);
    EXPECT_EQ(planOrder.size(), plan.items.size() - 1);
    EXPECT_EQ(intentOrder, planOrder);
    EXPECT_EQ(outcomeOrder, planOrder);
    for (std::size_t i = 0; i < plan.items.size(); ++i) {
        const TrashItem& item = plan.items[i];
        const std::string where = "entry " + std::to_string(i);
        EXPECT_EQ(results[i].path, item.path) << where << ": the results keep plan order";
        if (item.path == replaced) {
            EXPECT_EQ(results[i].error, SafetyError::changedSincePlan()) << where;
            EXPECT_FALSE(journalled.contains(results[i].id)) << where;
            EXPECT_EQ(test::readWholeFile(replaced), "new") << where;
            continue;
        }
        LogRecord intent{results[i].id,
                         clockNow,
                         Phase::intent,
                         Destination::trash,
                         item.path,
                         std::nullopt,
                         item.identity,
                         item.measurement.bytes,
                         std::string(journal::kEmptyTrashReason),
                         std::nullopt,
                         item.mark.born,
                         item.mark.generation};
        LogRecord outcome = intent;
        outcome.phase = Phase::emptied;
        if (item.path == swapped) {
            EXPECT_EQ(results[i].error, SafetyError::changedSincePlan()) << where;
            outcome.phase = Phase::failed;
            outcome.message = SafetyError::changedSincePlan().technicalDescription();
            EXPECT_EQ(test::readWholeFile(swapped), "stranger") << where << ": the stranger's file stays";
            EXPECT_EQ(fileInfo(swapped + ".aside")->identity, item.identity) << where << ": the entry stands";
        } else {
            EXPECT_FALSE(results[i].error) << where;
            EXPECT_FALSE(exists(item.path)) << where;
        }
        const auto found = journalled.find(results[i].id);
        EXPECT_EQ(found == journalled.end() ? std::vector<LogRecord>{} : found->second, (std::vector{intent, outcome}))
            << where;
    }
}

// A child runs the operation and is killed at a chosen moment inside a chunk.
void runKilledAt(const std::function<void()>& operation) {
    const pid_t child = ::fork();
    if (child == 0) {
        try {
            operation();
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the operation ended before the moment it was to be killed at";
}

TEST_F(Chunks, ReconcileSettlesEachItemOfASetAsideInterruptedAfterItsIntents) {
    constexpr int kItems = 6;
    constexpr int kMovedBeforeTheKill = 2;
    std::vector<CleanupRequest> requests = manyFindings(kItems);
    std::vector<Uuid> ids;
    std::vector<FileIdentity> identities;
    for (const CleanupRequest& request : requests) identities.push_back(fileInfo(request.path)->identity);
    {
        auto engine = core();
        const CleanupPlan plan = engine->prepare(requests);
        for (const PlanItem& item : plan.items) ids.push_back(item.id);
        runKilledAt([&] {
            int renames = 0;
            setDurableStepAheadHook([&] {
                if (++renames > kMovedBeforeTheKill) ::kill(::getpid(), SIGKILL);
            });
            (void)engine->execute(plan, false);
        });
        for (const Uuid& id : ids)
            EXPECT_EQ(phases(*engine, id), std::vector{Phase::intent}) << "every intent is written before any move";
    }

    // The quarantine moves run side by side, so which items moved before the
    // kill varies: each must be settled by where it is.
    std::vector<bool> atHome;
    for (int i = 0; i < kItems; ++i) {
        const auto home = fileInfo(requests[i].path);
        atHome.push_back(home && home->identity == identities[i]);
    }
    EXPECT_LE(std::ranges::count(atHome, false), kMovedBeforeTheKill) << "no item moves past the kill";
    auto engine = core();
    engine->reconcile();
    for (int i = 0; i < kItems; ++i) {
        const auto record = latest(*engine, ids[i]);
        ASSERT_TRUE(record);
        if (!atHome[i]) {
            EXPECT_EQ(record->phase, Phase::done) << i;
            EXPECT_EQ(record->message, journal::kSettled) << i;
            ASSERT_TRUE(record->storedPath) << i;
            EXPECT_EQ(fileInfo(*record->storedPath)->identity, identities[i]) << i;
            EXPECT_FALSE(exists(requests[i].path)) << i;
        } else {
            EXPECT_EQ(record->phase, Phase::failed) << i;
            EXPECT_EQ(record->message, journal::kNotMoved) << i;
            EXPECT_EQ(fileInfo(requests[i].path)->identity, identities[i]) << i << ": not moved, still at home";
        }
    }
}

TEST_F(Chunks, ReconcileSettlesEachItemOfAPurgeInterruptedAfterItsFirstRecords) {
    constexpr int kItems = 6;
    // Each item's deletion takes two: its rename to its remains' name, then its unlink.
    constexpr int kStepsBeforeTheKill = 4;
    std::vector<Uuid> ids;
    std::vector<std::string> stored;
    std::vector<std::string> remains;
    {
        auto engine = core();
        for (const ItemResult& result : engine->execute(engine->prepare(manyFindings(kItems)), false)) {
            ASSERT_FALSE(result.error);
            ids.push_back(result.id);
            stored.push_back(*latest(*engine, result.id)->storedPath);
            remains.push_back(parentPath(stored.back()) + "/" + purgeRemainsName(result.id));
        }
        runKilledAt([&] {
            // The first step is the journal's purge records, then one per deletion.
            int steps = 0;
            setDurableStepHook([&] {
                if (++steps == 1 + kStepsBeforeTheKill) ::kill(::getpid(), SIGKILL);
            });
            (void)engine->purge(ids);
        });
    }

    // The deletions run side by side, so which items went before the kill
    // varies (at least those whose steps came first): each must be settled
    // by whether it is still stored.
    std::vector<bool> gone;
    int touched = 0;
    for (int i = 0; i < kItems; ++i) {
        gone.push_back(!exists(stored[i]) && !exists(remains[i]));
        if (!exists(stored[i])) ++touched;
    }
    EXPECT_GE(touched, kStepsBeforeTheKill / 2);
    auto engine = core();
    engine->reconcile();
    std::vector<Uuid> rest;
    for (int i = 0; i < kItems; ++i) {
        const auto record = latest(*engine, ids[i]);
        ASSERT_TRUE(record);
        if (gone[i]) {
            EXPECT_EQ(record->phase, Phase::purged) << i;
            EXPECT_EQ(record->message, journal::kSettled) << i;
            EXPECT_FALSE(exists(stored[i])) << i;
            EXPECT_FALSE(exists(remains[i])) << i;
        } else {
            EXPECT_EQ(record->phase, Phase::done) << i << ": still stored, its purge begun";
            EXPECT_EQ(record->message, journal::kPurgeBegan) << i;
            rest.push_back(ids[i]);
        }
    }
    ASSERT_FALSE(rest.empty()) << "the kill came before every deletion";
    EXPECT_EQ(engine->purge(rest), 0) << "the purge begun can be finished";
    for (const Uuid& id : rest) EXPECT_EQ(latest(*engine, id)->phase, Phase::purged);
}

} // namespace
} // namespace velmora
