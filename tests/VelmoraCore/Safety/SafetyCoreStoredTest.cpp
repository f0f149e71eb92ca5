/*
 * Checks what an engine does with items it has already set aside in its quarantine or the Trash:
 * putting them back, deleting them for good, letting them expire and settling a journal that an
 * interruption left open. A test first sends sandbox files away through removeAway, which yields
 * the operation ids, and then reads the newest journal record of an id to learn where the item
 * lies. It then changes the disk, the journal or clockNow behind the engine's back, calls restore,
 * purge, purgeExpired or reconcile, and compares the files and the last phase with what it
 * expects. The recurring question is whether the entry at a path is still the recorded item, so
 * identities are noted before a move and compared after it. Tests that loop over cases replace the
 * fixture first and build the engine afterwards, because paths, journal and stored items belong to
 * the current sandbox.
 */
#include "EngineSandbox.h"

#include "VelmoraCore/Safety/MountNamespace.h"
#include "VelmoraCore/Safety/Newcomer.h"

#include "Platform/DurableStep.h"
#include "Safety/FolderTrash.h"
#include "Safety/JournalTexts.h"
#include "Safety/PurgeRemains.h"
#include "Safety/SafetyError.h"
#include "Safety/StoredItem.h"
#include "Safety/SystemTrash.h"
#include "Support/PathText.h"
#include "Support/Error.h"
#include "Support/StoppedPurge.h"
#include "Support/ThrowawayTree.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <tuple>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::EngineSandbox;

// The parameterised fixtures below derive from this class too, so they share its way of setting
// items aside.
class StoredItems : public EngineSandbox {
protected:
    // Moves the items away and answers their operation ids.
    std::vector<Uuid> removeAway(SafetyCore& engine, const std::vector<CleanupRequest>& requests) {
        const CleanupPlan plan = engine.prepare(requests);
        std::vector<Uuid> ids;
        // Callers index the ids by the position of their requests, so they rely on results coming
        // back in that order. A failed item is reported here but still adds its id, which keeps
        // the later positions aligned.
        for (const ItemResult& result : engine.execute(plan, false)) {
            EXPECT_FALSE(result.error) << result.path;
            ids.push_back(result.id);
        }
        return ids;
    }
};

// Turns an expected refusal into a value that can be compared. Only SafetyError is caught, so an
// exception of another type leaves the helper and fails the test by itself.
SafetyError::Kind failureOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const SafetyError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "did not fail";
    // The failure is already recorded at this point; the value only satisfies the return type.
    return SafetyError::Kind::skipped;
}

TEST_F(StoredItems, RestorePutsItemsBackFromQuarantineAndTrash) {
    auto engine = core();
    const std::string folder = path("Library/Caches/com.example.app");
    const std::string dmg = path("Downloads/instalace.dmg");
    // Noted before the move, so that the check after the restore can tell the same folder from a
    // copy with equal contents.
    const auto folderId = fileInfo(folder)->identity;
    const auto ids = removeAway(*engine, {request(folder), request(dmg, Destination::trash)});

    // The folder it came from is gone meanwhile: restore makes it again.
    fs::remove_all(path("Library/Caches"));
    engine->restore(ids[0]);
    engine->restore(ids[1]);
    EXPECT_EQ(fileInfo(folder)->identity, folderId);
    EXPECT_EQ(test::readWholeFile(dmg), "dmg");
    EXPECT_FALSE(exists(engine->quarantineRoot() + "/" + ids[0].text())) << "the id folder goes";
    // The first two records come from setting the item aside and the third from the restore. With
    // restored as the newest phase, the second attempt below is refused.
    EXPECT_EQ(phases(*engine, ids[0]), (std::vector{Phase::intent, Phase::done, Phase::restored}));
    EXPECT_EQ(failureOf([&] { engine->restore(ids[0]); }), SafetyError::Kind::notRestorable) << "twice";
    EXPECT_EQ(failureOf([&] { engine->restore(Uuid::random()); }), SafetyError::Kind::notRestorable) << "unknown id";
}

TEST_F(StoredItems, RestoreRefusesWhatItCannotDoFaithfully) {
    auto engine = core();
    const std::string dmg = path("Downloads/instalace.dmg");
    const std::string log = path("Library/Logs/Example/app.log");
    const std::string film = path("Downloads/film.crdownload");
    // Requests without a destination go to the quarantine, so ids[0] and ids[2] lie there and
    // ids[1] lies in the Trash.
    const auto ids = removeAway(*engine, {request(dmg), request(log, Destination::trash), request(film)});

    // Occupies the original place. The restore has to fail without overwriting this file and
    // without losing the stored one.
    fixture->write("Downloads/instalace.dmg", "new file");
    EXPECT_EQ(failureOf([&] { engine->restore(ids[0]); }), SafetyError::Kind::destinationExists);
    EXPECT_EQ(test::readWholeFile(dmg), "new file");
    EXPECT_TRUE(exists(*latest(*engine, ids[0])->storedPath)) << "both entries untouched";

    const std::string trashed = *latest(*engine, ids[1])->storedPath;
    fs::create_directory(fixture->trash() + "/sub");
    // A rename keeps the identity and changes only the path. The engine is expected to look at the
    // recorded path and not to search the Trash for the item.
    fs::rename(trashed, fixture->trash() + "/sub/x");
    EXPECT_EQ(failureOf([&] { engine->restore(ids[1]); }), SafetyError::Kind::notRestorable)
        << "moved within the Trash";
    fs::remove_all(fixture->trash() + "/sub");
    EXPECT_EQ(failureOf([&] { engine->restore(ids[1]); }), SafetyError::Kind::notRestorable) << "Trash emptied";

    const std::string stored = *latest(*engine, ids[2])->storedPath;
    // The copy is made while the original still exists, so it must get another inode. After the
    // rename the stored path has the same name and bytes as before, and only the identity shows
    // that it is not the recorded item.
    fs::copy_file(stored, stored + ".copy");
    fs::rename(stored + ".copy", stored);
    EXPECT_EQ(failureOf([&] { engine->restore(ids[2]); }), SafetyError::Kind::notRestorable) << "a copy of itself";
    EXPECT_EQ(failureOf([&] { engine->purge(ids[2]); }), SafetyError::Kind::notRestorable) << "purge alike";
    EXPECT_FALSE(exists(film));
}

// Only the guard stands between these restores and a place the app must
// never write to: the destination is free and its folder exists.
TEST_F(StoredItems, RestoreAsksTheGuardAboutTheDestination) {
    const std::string dmg = path("Downloads/instalace.dmg");
    const std::string film = path("Downloads/film.crdownload");
    auto engine = core();
    // One item goes to each destination, so the guard is tried on a restore from the quarantine
    // and on one from the Trash.
    const auto ids = removeAway(*engine, {request(dmg), request(film, Destination::trash)});

    // The never-delete list took in the item's place since it was set aside.
    auto guarded = core(Mode::live, {dmg});
    try {
        // This engine did not set the item aside, yet it must know the id from the journal it
        // shares with the first one. An unknown id would give notRestorable without a refusal, and
        // the assertion below would catch that.
        guarded->restore(ids[0]);
        ADD_FAILURE() << "restored into a never-delete place";
    } catch (const SafetyError& error) {
        ASSERT_TRUE(error.refusal()) << error.technicalDescription();
        EXPECT_EQ(error.refusal()->kind(), Refusal::Kind::excluded);
    }
    EXPECT_FALSE(exists(dmg));
    EXPECT_TRUE(exists(*latest(*engine, ids[0])->storedPath)) << "the item stays stored";

    // A journal whose record sends the item into a protected place.
    LogRecord forged = *latest(*engine, ids[1]);
    // Only the origin changes. The identity and the stored path stay true, so the stored item
    // still matches its record and the destination is the one thing left to object to.
    forged.originalPath = path("Documents/film.crdownload");
    // Appended through a separate log object on the same file. As the newest record of its id it
    // overrides the genuine one, and the running engine has to take it into account.
    OperationLog(engine->log().path()).append(forged);
    try {
        engine->restore(ids[1]);
        ADD_FAILURE() << "restored into a protected place";
    } catch (const SafetyError& error) {
        ASSERT_TRUE(error.refusal()) << error.technicalDescription();
        EXPECT_EQ(error.refusal()->kind(), Refusal::Kind::protected_);
    }
    EXPECT_FALSE(exists(path("Documents/film.crdownload")));
    EXPECT_TRUE(exists(*forged.storedPath));
}

TEST_F(StoredItems, PurgeDeletesForGoodAndCountsFailures) {
    auto engine = core();
    const auto ids = removeAway(*engine, {request(path("Library/Caches/com.example.app")),
                                          request(path("Downloads/instalace.dmg"), Destination::trash),
                                          request(path("Library/Logs/Example/app.log"))});
    const std::string trashed = *latest(*engine, ids[1])->storedPath;

    engine->purge(ids[0]);
    EXPECT_FALSE(exists(engine->quarantineRoot() + "/" + ids[0].text()));
    // The second done record is the purge's own announcement, written before the deletion with the
    // message checked below. It is what lets a later run recognise a purge that was cut short.
    EXPECT_EQ(phases(*engine, ids[0]), (std::vector{Phase::intent, Phase::done, Phase::done, Phase::purged}));
    // Three items wrote an intent and a done record each, which fill indexes 0 to 5. The
    // announcement of the first purge is therefore record 6.
    EXPECT_EQ(engine->log().records()[6].message, std::string(journal::kPurgeBegan));
    EXPECT_EQ(failureOf([&] { engine->purge(ids[0]); }), SafetyError::Kind::notRestorable);
    EXPECT_EQ(failureOf([&] { engine->restore(ids[0]); }), SafetyError::Kind::notRestorable);

    // The list form answers the number of failures and does not stop at one: the unknown id comes
    // first, and both items after it are still purged.
    EXPECT_EQ(engine->purge(std::vector<Uuid>{Uuid::random(), ids[1], ids[2]}), 1) << "one unknown id of three";
    EXPECT_FALSE(exists(trashed));
    EXPECT_EQ(latest(*engine, ids[1])->phase, Phase::purged);
    EXPECT_EQ(latest(*engine, ids[2])->phase, Phase::purged);
    EXPECT_EQ(engine->purge(std::vector<Uuid>{}), 0);
}

TEST_F(StoredItems, PurgeSparesAProtectedEntry) {
    // A never-delete entry hard-linked into the Trash before it was trashed
    // has the identity of the protected file.
    const std::string dmg = path("Downloads/instalace.dmg");
    auto engine = core();
    const auto ids = removeAway(*engine, {request(dmg, Destination::trash)});
    const std::string trashed = *latest(*engine, ids[0])->storedPath;
    // Both names now lead to one inode. The guarded engine lists only keep.dmg, so it can
    // recognise the Trash entry as protected by identity alone, not by path.
    fs::create_hard_link(trashed, path("Downloads/keep.dmg"));
    auto guarded = core(Mode::live, {path("Downloads/keep.dmg")});
    EXPECT_EQ(failureOf([&] { guarded->purge(ids[0]); }), SafetyError::Kind::notRestorable);
    EXPECT_TRUE(exists(trashed));
}

// Where the engine keeps an item.
struct KeepingCase {
    const char* place;
    Destination destination;
    // A function and not a ready object, because the parameters are built before a test has its
    // sandbox, and the Trash path is known only from the fixture.
    std::function<std::shared_ptr<const Trashing>(const Fixture&)> trasher;
};

// GoogleTest finds this overload by argument type and prints the place in failure messages instead
// of the raw bytes of the struct.
void PrintTo(const KeepingCase& c, std::ostream* os) { *os << c.place; }

// Shared by three parameterised suites. The two Trash cases differ only in the Trashing
// implementation, so both must give the same guarantees as the quarantine.
const auto kPlaces = ::testing::Values(
    KeepingCase{"quarantine", Destination::quarantine, [](const Fixture&) { return nullptr; }},
    KeepingCase{"userTrash", Destination::trash,
                [](const Fixture& f) { return std::make_shared<SystemTrash>(f.trash()); }},
    KeepingCase{"folderTrash", Destination::trash,
                [](const Fixture& f) { return std::make_shared<FolderTrash>(f.trash()); }});

// When a stranger is given the stored entry's name and its freed inode (the
// Trash emptied by another program, then a new file of that name trashed
// there), against the engine's clock when it set the item aside.
struct ArrivalCase {
    const char* when;
    std::chrono::seconds engineClockAhead;  // of the file system's, when the item is set aside
    bool inALaterSecond;                    // than the record's, or at once
};

void PrintTo(const ArrivalCase& c, std::ostream* os) { *os << c.when; }

// Combines a place with an arrival: three places and three arrivals make nine runs.
class NewcomerInKeeping : public StoredItems,
                          public ::testing::WithParamInterface<std::tuple<KeepingCase, ArrivalCase>> {};

TEST_P(NewcomerInKeeping, IsNeitherRestoredNorDeleted) {
    const auto& [keeping, arrival] = GetParam();
    const std::string item = fixture->write("Downloads/zpráva.txt", "the item");
    // Rounded down to a whole second before the offset is added: at 10:00:07.6 the engine reads
    // 10:00:07, or 11:00:07 in the case that runs an hour ahead. It has to be set before
    // removeAway, which dates the record.
    clockNow = std::chrono::floor<std::chrono::seconds>(systemNow()) + arrival.engineClockAhead;
    auto engine = core(Mode::live, {}, keeping.trasher(*fixture));
    const auto ids = removeAway(*engine, {request(item, keeping.destination)});
    ASSERT_EQ(ids.size(), 1u);
    const LogRecord record = *latest(*engine, ids[0]);
    ASSERT_TRUE(record.storedPath);
    const std::string stored = *record.storedPath;
    // The counterpart of the check after the swap. If the genuine item did not pass here, a later
    // refusal would say nothing about newcomers.
    ASSERT_TRUE(isRecordedItem(*fileInfo(stored), record)) << "the stored item itself passes";
    // In the first case the stranger may appear only from the second after the record's date. The
    // other two pass the zero date, which sets no such limit.
    const Date notBefore = arrival.inALaterSecond ? test::nextSecond(record.date) : Date{};
    if (!test::replaceWithNewcomer(stored, path("Downloads"), notBefore, "a stranger"))
        GTEST_SKIP() << "this file system does not hand out a freed inode again";
    // The rest depends on this. With a different identity the engine would refuse for the easy
    // reason, and the case of a reused inode would go untested.
    ASSERT_EQ(fileInfo(stored)->identity, record.identity) << "the newcomer carries the recorded identity";

    // Path and identity both match the record now, so the check has to rest on something more than
    // these two.
    EXPECT_FALSE(isRecordedItem(*fileInfo(stored), record));
    EXPECT_EQ(failureOf([&] { engine->restore(ids[0]); }), SafetyError::Kind::notRestorable);
    EXPECT_FALSE(exists(item)) << "nothing moved to the item's place";
    EXPECT_EQ(failureOf([&] { engine->purge(ids[0]); }), SafetyError::Kind::notRestorable);
    // The list form reports the same refusal as a count of one failure instead of an exception.
    EXPECT_EQ(engine->purge(std::vector{ids[0]}), 1);
    // Thirty-one days is past the thirty-day limit of the quarantine, so age alone would now allow
    // the deletion there. The sweep must still leave the stranger alone.
    clockNow += std::chrono::hours(24 * 31);
    EXPECT_EQ(engine->purgeExpired(), 0);
    EXPECT_EQ(test::readWholeFile(stored), "a stranger") << "the newcomer is whole";
    // No second done record means that the refusals came before a purge was announced. An
    // announcement would let a later reconcile take the missing item for a finished purge.
    EXPECT_EQ(phases(*engine, ids[0]), (std::vector{Phase::intent, Phase::done})) << "no purge was begun";
}

INSTANTIATE_TEST_SUITE_P(
    PlacesAndTimes, NewcomerInKeeping,
    ::testing::Combine(kPlaces,
                       ::testing::Values(ArrivalCase{"inALaterSecond", std::chrono::seconds(0), true},
                                         ArrivalCase{"withinTheRecordsSecond", std::chrono::seconds(0), false},
                                         ArrivalCase{"engineClockAnHourAhead", std::chrono::hours(1), false})),
    [](const auto& info) {
        // Gives names such as quarantine_inALaterSecond. GoogleTest accepts only ASCII letters,
        // digits and underscores here, so the strings of both case tables must keep to them.
        return std::string(std::get<0>(info.param).place) + "_" + std::get<1>(info.param).when;
    });

// The stored entry removed by another program (the Trash emptied in a file
// manager, say), or by a purge stopped right after its deletion, and then a
// new file made at the item's origin that took the freed inode: the item did
// not come back, and reconcile must not record that it did.
class NewcomerAtOrigin : public StoredItems,
                         public ::testing::WithParamInterface<std::tuple<KeepingCase, bool>> {};

TEST_P(NewcomerAtOrigin, IsNotRecordedAsTheItemPutBack) {
    const auto& [keeping, purgeBegan] = GetParam();
    const std::string item = fixture->write("Downloads/cache.db", "the item");
    auto engine = core(Mode::live, {}, keeping.trasher(*fixture));
    const auto ids = removeAway(*engine, {request(item, keeping.destination)});
    ASSERT_EQ(ids.size(), 1u);
    LogRecord record = *latest(*engine, ids[0]);
    ASSERT_TRUE(record.storedPath);
    // Repeats the newest record with the message that announces a purge, so the journal looks as
    // if the purge had stopped before it could write its purged record.
    if (purgeBegan) {
        record.message = std::string(journal::kPurgeBegan);
        OperationLog(fixture->dataDir() + "/operations.jsonl").append(record);
    }
    if (!test::replaceWithNewcomer(*record.storedPath, path("Downloads"), Date{}, "a newcomer"))
        GTEST_SKIP() << "this file system does not hand out a freed inode again";
    // The rename keeps the inode, so the stored place is empty and the origin holds a file with
    // the recorded identity. That is also the picture an interrupted restore leaves, which
    // reconcile settles as restored; here it must tell the two apart.
    fs::rename(*record.storedPath, item);  // the application writes its cache again
    ASSERT_EQ(fileInfo(item)->identity, record.identity) << "the newcomer carries the recorded identity";

    engine->reconcile();
    const LogRecord settled = *latest(*engine, ids[0]);
    EXPECT_NE(settled.phase, Phase::restored);
    // A missing stored entry counts as purged only if the journal shows that a purge had begun.
    // Without that the record stays done, since nothing tells how the entry went.
    EXPECT_EQ(settled.phase, purgeBegan ? Phase::purged : Phase::done) << "a begun purge had deleted it";
    EXPECT_EQ(test::readWholeFile(item), "a newcomer") << "the newcomer is untouched";
}

INSTANTIATE_TEST_SUITE_P(PlacesAndPurges, NewcomerAtOrigin, ::testing::Combine(kPlaces, ::testing::Bool()),
                         [](const auto& info) {
                             // Three places with and without a begun purge make six runs, named
                             // for example userTrash_storedEntryRemoved.
                             return std::string(std::get<0>(info.param).place) +
                                    (std::get<1>(info.param) ? "_afterAStoppedPurge" : "_storedEntryRemoved");
                         });

// The item itself, set aside a moment after it was written, is still the
// item whatever the engine's clock said then: a clock stepped back, or a
// home on a file server whose clock runs ahead of this computer's.
class ItemInKeeping : public StoredItems,
                      public ::testing::WithParamInterface<std::tuple<KeepingCase, std::chrono::seconds>> {};

TEST_P(ItemInKeeping, IsRestoredAndPurgedWhateverTheEngineClockSaid) {
    const auto& [keeping, engineClockAhead] = GetParam();
    const std::string restored = fixture->write("Downloads/vráceno.txt", "restored");
    const std::string purged = fixture->write("Downloads/smazáno.txt", "purged");
    // Unlike the newcomer test, this offset can also be negative: with -5 s the record is dated
    // before the file was written, and the item must still count as the recorded one.
    clockNow = systemNow() + engineClockAhead;
    auto engine = core(Mode::live, {}, keeping.trasher(*fixture));
    const auto ids =
        removeAway(*engine, {request(restored, keeping.destination), request(purged, keeping.destination)});
    ASSERT_EQ(ids.size(), 2u);
    // Both items are checked while they are still stored, before the restore and the purge below
    // change anything.
    for (const Uuid& id : ids) {
        const LogRecord record = *latest(*engine, id);
        ASSERT_TRUE(record.storedPath);
        EXPECT_TRUE(isRecordedItem(*fileInfo(*record.storedPath), record)) << "History shows it as kept";
    }

    engine->restore(ids[0]);
    EXPECT_EQ(test::readWholeFile(restored), "restored");
    const std::string stored = *latest(*engine, ids[1])->storedPath;
    engine->purge(ids[1]);
    EXPECT_FALSE(exists(stored));
    EXPECT_EQ(latest(*engine, ids[1])->phase, Phase::purged);
}

INSTANTIATE_TEST_SUITE_P(
    PlacesAndClocks, ItemInKeeping,
    ::testing::Combine(kPlaces, ::testing::Values(std::chrono::seconds(-5), std::chrono::seconds(0),
                                                  std::chrono::seconds(3600))),
    [](const auto& info) {
        // A minus sign is not allowed in a test name, so the sign becomes a word: -5 gives
        // 5sBehind, 0 gives 0sAhead and 3600 gives 3600sAhead.
        const auto ahead = std::get<1>(info.param).count();
        return std::string(std::get<0>(info.param).place) + "_engineClock" +
               (ahead < 0 ? std::to_string(-ahead) + "sBehind" : std::to_string(ahead) + "sAhead");
    });

// A deletion stops at a mount inside the item, and says that: nothing there
// is "on another disk" as a move's target would be. The journal's failure
// keeps the platform's words. A Trash entry recorded as failed is where the
// user left it, under its own name, or, where a newcomer took that name
// meanwhile, under the next free one, as the Trash would name it.
TEST_F(StoredItems, ADeletionStoppedByAMountInsideSaysSo) {
    if (!test::runningAsRoot()) GTEST_SKIP() << "mounting needs root";
    auto engine = core();
    const auto ids = removeAway(*engine, {request(path("Library/Caches/com.example.app"))});
    ASSERT_EQ(ids.size(), 1u);
    const std::string stored = *latest(*engine, ids[0])->storedPath;
    const std::string trashed = fixture->trash() + "/složka";
    const std::string album = fixture->trash() + "/Výlet.album";
    // Each of the three folders gets a mount point: one lies in the quarantine and is purged by
    // id, and the other two lie in the Trash and are emptied from there.
    for (const std::string& folder : {stored, trashed, album}) fs::create_directories(folder + "/mnt");
    // Noted now because the entries are expected to leave their names and come back. Afterwards
    // only the identity shows which entry stands under which name.
    const FileIdentity trashedEntry = fileInfo(trashed)->identity;
    const FileIdentity albumEntry = fileInfo(album)->identity;
    // This file is reachable through the three mounts. If a deletion went on across a mount, it
    // would be lost, which is checked at the end.
    fixture->write("elsewhere/precious", "keep");

    // The steps inside answer one string and leave the checks to the code after the call. A failed
    // mount returns its own text, which then fails the line count and is printed there.
    const auto answer = test::inMountNamespace([&]() -> std::string {
        for (const std::string& folder : {stored, trashed, album})
            if (auto failed = test::bindMount(path("elsewhere"), folder + "/mnt"); !failed.empty()) return failed;
        std::string out;
        try {
            engine->purge(ids[0]);
            out += "purged";
        } catch (const std::exception& error) {
            out += userDescription(error);
        }
        const TrashPlan plan = engine->prepareEmptyTrash();
        // Another album of that name is trashed once the entry has left its name.
        setDurableStepHook([&] {
            // Runs at the engine's durable steps and acts only while the name is free, so it never
            // overwrites the album itself. Once the file exists, the album cannot return to its
            // old name and must take another.
            if (!fileInfo(album)) std::ofstream(album) << "nový";
        });
        const auto results = engine->emptyTrash(plan);
        // Removed as soon as emptying ends, because the hook refers to local variables of this
        // test and must not be called after them.
        setDurableStepHook({});
        // Each result becomes one block of three lines: path, explanation and journal message.
        // Sorting whole blocks makes the checks independent of the order of emptying without
        // mixing the lines of two entries.
        std::vector<std::string> lines;
        for (const ItemResult& result : results)
            lines.push_back(result.path + "\n" + (result.error ? result.error->explanation() : "emptied") + "\n" +
                            latest(*engine, result.id)->message.value_or(""));
        std::sort(lines.begin(), lines.end());
        for (const std::string& line : lines) out += "\n" + line;
        return out;
    });
    ASSERT_TRUE(answer) << answer.error();
    std::vector<std::string> lines;
    // Splits at line breaks and keeps empty lines, including a last one. For "a\nb" the first
    // round takes "a" and sets from to 2; the second finds no break, takes "b" up to the size 3
    // and sets from to 4, which ends the loop.
    for (std::size_t from = 0, end = 0; from <= answer->size(); from = end + 1) {
        end = std::min(answer->find('\n', from), answer->size());
        lines.push_back(answer->substr(from, end - from));
    }
    // One line comes from the purge and three from each of the two Trash entries: 1 + 2 * 3 = 7.
    ASSERT_EQ(lines.size(), 7u) << *answer;
    EXPECT_TRUE(lines[0].starts_with("Mazání ")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with(": uvnitř je připojený jiný disk")) << lines[0];
    for (std::size_t at = 1; at < lines.size(); at += 3) {
        const std::string& entry = lines[at];
        EXPECT_EQ(lines[at + 1], "Mazání " + entry + ": uvnitř je připojený jiný disk");
        EXPECT_EQ(lines[at + 2], std::system_error(EXDEV, std::generic_category(), "Mazání " + entry).what())
            << "the journal's words stay the platform's";
    }
    EXPECT_EQ(test::readWholeFile(path("elsewhere/precious")), "keep");
    const auto back = fileInfo(trashed);
    EXPECT_TRUE(back && back->identity == trashedEntry) << "the entry is back under its own name";
    // The number goes before the extension, so the entry keeps its file type.
    const auto beside = fileInfo(fixture->trash() + "/Výlet 2.album");
    EXPECT_TRUE(beside && beside->identity == albumEntry) << "the entry is back under the next free name";
    EXPECT_EQ(test::readWholeFile(album), "nový") << "the newcomer keeps its name";
    // Nothing may stay behind under the working name a deletion uses, or the person would find an
    // unfamiliar entry in the Trash.
    for (const auto& entry : fs::directory_iterator(fixture->trash()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".purging-")) << entry.path();
}

TEST_F(StoredItems, QuarantineExpiresAfterThirtyDaysAndOneSecond) {
    auto engine = core();
    const auto ids = removeAway(*engine, {request(path("Downloads/instalace.dmg")),
                                          request(path("Downloads/film.crdownload"), Destination::trash)});
    // This is 2,592,000 seconds after the items were set aside. The limit itself does not count as
    // expired; one second more does.
    clockNow += std::chrono::seconds(30 * 86'400);
    EXPECT_TRUE(engine->expired().empty()) << "exactly 30 days is not yet expired";
    EXPECT_EQ(engine->purgeExpired(), 0);

    clockNow += std::chrono::seconds(1);
    const auto due = engine->expired();
    ASSERT_EQ(due.size(), 1u) << "a Trash record never expires";
    EXPECT_EQ(due[0].id, ids[0]);
    // Answers the number of items purged, unlike purge with a list, which answers the number of
    // failures.
    EXPECT_EQ(engine->purgeExpired(), 1);
    EXPECT_EQ(latest(*engine, ids[0])->phase, Phase::purged);
    EXPECT_EQ(engine->purgeExpired(), 0);
}

TEST_F(StoredItems, PurgeExpiredPassesOverMissingItemsWithoutWriting) {
    auto engine = core();
    const auto ids = removeAway(*engine, {request(path("Downloads/instalace.dmg"))});
    // Takes the item together with its id folder, as if someone had cleared the quarantine by
    // hand. No purge was announced, so the journal has no ground to call the item purged.
    fs::remove_all(engine->quarantineRoot() + "/" + ids[0].text());
    clockNow += std::chrono::seconds(31 * 86'400);
    const auto before = engine->log().records().size();
    // The record is old enough to be due, but the sweep has nothing to delete. It must not write
    // either, or each later sweep could add records for the same missing item.
    EXPECT_EQ(engine->purgeExpired(), 0);
    EXPECT_EQ(engine->log().records().size(), before);
}

TEST_F(StoredItems, APurgeInterruptedAfterItsDeletionIsFinishedLater) {
    for (const bool byReconcile : {true, false}) {
        fixture.emplace();  // a fresh sandbox per way of finishing
        auto engine = core();
        const auto ids = removeAway(*engine, {request(path("Library/Caches/com.example.app")),
                                              request(path("Downloads/instalace.dmg"), Destination::trash)});
        // What the crash left: the began record, the stored items deleted, no purged record.
        for (const Uuid& id : ids) {
            LogRecord began = *latest(*engine, id);
            // The phase stays done and only the message changes, which is the form a real purge
            // gives its announcement.
            began.message = std::string(journal::kPurgeBegan);
            OperationLog(fixture->dataDir() + "/operations.jsonl").append(began);
        }
        // The id folder is left empty on purpose: settling the purge has to clear it away as well,
        // which the last check of the loop confirms.
        fs::remove_all(*latest(*engine, ids[0])->storedPath);  // the item; its id folder stays
        fs::remove(*latest(*engine, ids[1])->storedPath);

        if (byReconcile) {
            // One call settles both items. The other way calls purge for each id, which must
            // finish quietly although there is nothing left to delete.
            engine->reconcile();
        } else {
            engine->purge(ids[0]);
            engine->purge(ids[1]);
        }
        for (const Uuid& id : ids) {
            EXPECT_EQ(latest(*engine, id)->phase, Phase::purged) << (byReconcile ? "reconcile" : "purge");
            // This message marks a purge that was concluded from what the disk showed. A purge
            // that did its own deletion ends without a message.
            EXPECT_EQ(latest(*engine, id)->message, std::string(journal::kSettled));
        }
        EXPECT_FALSE(exists(engine->quarantineRoot() + "/" + ids[0].text()))
            << "the empty item folder goes, whichever settles it";
    }
}

TEST_F(StoredItems, AnInterruptedPurgeWhoseItemRemainsStaysOpen) {
    auto engine = core();
    const auto ids = removeAway(*engine, {request(path("Downloads/instalace.dmg"))});
    LogRecord began = *latest(*engine, ids[0]);
    began.message = std::string(journal::kPurgeBegan);
    OperationLog(fixture->dataDir() + "/operations.jsonl").append(began);
    const auto before = engine->log().records().size();
    engine->reconcile();
    // Reconcile only records outcomes. It neither carries out the deletion that was announced nor
    // withdraws the announcement.
    EXPECT_EQ(engine->log().records().size(), before) << "the item is still there: nothing to settle";
    // The newest record still announces a purge, and that alone must not block a restore while the
    // item is intact.
    engine->restore(ids[0]);
    EXPECT_TRUE(exists(path("Downloads/instalace.dmg"))) << "restorable as before";
}

// What a folder's deletion stopped part way leaves lies under its remains'
// name: reconcile leaves it open, and every way on takes it from there.
enum class WayOn { purge, purgeList, expiry, restore };

TEST_F(StoredItems, AFolderWhoseDeletionStoppedIsTakenOnFromItsRemains) {
    for (const Destination destination : {Destination::quarantine, Destination::trash}) {
        for (const WayOn way : {WayOn::purge, WayOn::purgeList, WayOn::expiry, WayOn::restore}) {
            if (way == WayOn::expiry && destination == Destination::trash) continue;  // only the quarantine expires
            fixture.emplace();
            const std::string folder = path("Library/Caches/com.example.app");
            auto engine = core();
            const auto ids = removeAway(*engine, {request(folder, destination)});
            ASSERT_EQ(ids.size(), 1u);
            const LogRecord record = *latest(*engine, ids[0]);
            const std::string how = std::string(rawValue(destination)) + ", way " + std::to_string(int(way));

            // The answer 1 is the failure count of a list with one item: the purge was stopped and
            // did not finish.
            ASSERT_EQ(test::purgeStoppedAfter(*engine, ids, 2), 1) << how;
            // The name of the remains is made from the operation id and lies beside the stored
            // path, so the engine can find them again from the record alone.
            const std::string remains = parentPath(*record.storedPath) + "/" + purgeRemainsName(ids[0]);
            EXPECT_FALSE(exists(*record.storedPath)) << how;
            ASSERT_TRUE(exists(remains)) << how;
            // The folder was renamed and not copied, so its identity still proves that the remains
            // are the recorded item.
            EXPECT_EQ(fileInfo(remains)->identity, record.identity) << how;
            // Takes away part of the contents by hand. A restore can then bring back only what is
            // left: the same folder with data.bin, but without sub.
            fs::remove_all(remains + "/sub");  // as far as the deletion got
            const auto before = engine->log().records().size();
            engine->reconcile();
            EXPECT_EQ(engine->log().records().size(), before) << how << ": part of the item is still there";

            switch (way) {
            case WayOn::purge: engine->purge(ids[0]); break;
            // Zero means no failures here, while the expiry case below expects one, because
            // purgeExpired counts successes.
            case WayOn::purgeList: EXPECT_EQ(engine->purge(ids), 0) << how; break;
            case WayOn::expiry:
                clockNow += std::chrono::hours(24 * 31);
                EXPECT_EQ(engine->purgeExpired(), 1) << how;
                break;
            case WayOn::restore: engine->restore(ids[0]); break;
            }
            const LogRecord after = *latest(*engine, ids[0]);
            EXPECT_FALSE(exists(remains)) << how;
            if (way == WayOn::restore) {
                EXPECT_EQ(after.phase, Phase::restored) << how;
                EXPECT_EQ(fileInfo(folder)->identity, record.identity) << how;
                EXPECT_EQ(test::readWholeFile(folder + "/data.bin").size(), 50'000u) << how;
            } else {
                EXPECT_EQ(after.phase, Phase::purged) << how;
                // No message, because this way really deleted the remains. A settled message would
                // mean that the engine had merely found them gone.
                EXPECT_EQ(after.message, std::nullopt) << how;
            }
            EXPECT_FALSE(exists(engine->quarantineRoot() + "/" + ids[0].text())) << how << ": nothing left";
        }
    }
}

// The user's Trash gives a freed name to the next item of that name, so the
// stored name of a folder whose deletion stopped after its remains' rename
// can pass to a newcomer of the same name. The remains are still the item:
// every way on takes it from there, and the newcomer stays its own record's.
TEST_F(StoredItems, RemainsKeepTheirClaimWhenTheTrashGivesTheirNameAway) {
    // Expiry is left out because these items lie in the Trash, whose records do not expire.
    for (const WayOn way : {WayOn::purge, WayOn::purgeList, WayOn::restore}) {
        fixture.emplace();
        const std::string folder = path("Library/Caches/com.example.app");
        auto engine = core(Mode::live, {}, std::make_shared<SystemTrash>(fixture->trash()));
        const auto first = removeAway(*engine, {request(folder, Destination::trash)});
        ASSERT_EQ(first.size(), 1u);
        const LogRecord record = *latest(*engine, first[0]);
        const std::string how = "way " + std::to_string(int(way));
        ASSERT_EQ(test::purgeStoppedAfter(*engine, first, 2), 1) << how;
        const std::string remains = parentPath(*record.storedPath) + "/" + purgeRemainsName(first[0]);
        ASSERT_TRUE(exists(remains)) << how;

        // Makes a new folder at the origin, with the same name but another identity, while the
        // remains of the first one wait in the Trash.
        fixture->write("Library/Caches/com.example.app/nový.txt", "newcomer");
        const auto second = removeAway(*engine, {request(folder, Destination::trash)});
        ASSERT_EQ(second.size(), 1u);
        const LogRecord newcomer = *latest(*engine, second[0]);
        // Two open records now name one stored path. The first item can be found only through its
        // remains; going by the path would purge or restore the newcomer in its place.
        ASSERT_EQ(newcomer.storedPath, record.storedPath) << how << ": the Trash gave the freed name away";

        const auto before = engine->log().records().size();
        engine->reconcile();
        EXPECT_EQ(engine->log().records().size(), before) << how << ": both items are still kept";
        switch (way) {
        case WayOn::purge: EXPECT_NO_THROW(engine->purge(first[0])) << how; break;
        case WayOn::purgeList: EXPECT_EQ(engine->purge(first), 0) << how; break;
        case WayOn::expiry: break;
        case WayOn::restore: EXPECT_NO_THROW(engine->restore(first[0])) << how; break;
        }
        EXPECT_FALSE(exists(remains)) << how;
        if (way == WayOn::restore) {
            EXPECT_EQ(latest(*engine, first[0])->phase, Phase::restored) << how;
            EXPECT_EQ(fileInfo(folder)->identity, record.identity) << how;
            EXPECT_EQ(test::readWholeFile(folder + "/data.bin").size(), 50'000u) << how;
        } else {
            EXPECT_EQ(latest(*engine, first[0])->phase, Phase::purged) << how;
        }
        EXPECT_EQ(test::readWholeFile(*newcomer.storedPath + "/nový.txt"), "newcomer") << how;
        EXPECT_EQ(latest(*engine, second[0])->phase, Phase::done) << how;
        // After a restore of the first item the origin is taken, so the second could not go back
        // there. In the other ways the place is free.
        if (way != WayOn::restore) {
            EXPECT_NO_THROW(engine->restore(second[0])) << how << ": the newcomer is still its own record's";
            EXPECT_EQ(test::readWholeFile(folder + "/nový.txt"), "newcomer") << how;
        }
    }
}

// What stands at the stored place after a purge was interrupted, and whether
// that proves the stored item gone.
struct LeftOver {
    const char* rule;
    Destination destination;
    // Changes the stored place; answers the path of what must survive.
    std::string (*arrange)(const std::string& stored, const std::string& aside);
    // The expected verdict: true if the purge may be recorded as finished, false if the record has
    // to stay open.
    bool gone;
};

void PrintTo(const LeftOver& c, std::ostream* out) { *out << c.rule; }

// The stored item is moved aside first, so nothing new can take over its inode.
std::string folderInItsPlace(const std::string& stored, const std::string& aside) {
    // The moved item keeps its inode in use under the other name, so the entry made next must have
    // a different identity.
    fs::rename(stored, aside);
    fs::create_directories(stored + "/inner");
    std::ofstream(stored + "/inner/keep") << "keep";
    return stored + "/inner/keep";
}

std::string fileInItsPlace(const std::string& stored, const std::string& aside) {
    fs::rename(stored, aside);
    std::ofstream(stored) << "keep";
    return stored;
}

std::string fileInPlaceOfItsFolder(const std::string& stored, const std::string& aside) {
    fs::rename(stored, aside);
    // This removes a folder only when it is empty, which holds because the stored item has just
    // been moved out of it.
    fs::remove(parentPath(stored));
    // A file now stands where the id folder was, so nothing can exist at the stored path below it.
    // That proves the entry gone, while this file itself must survive the clearing up.
    std::ofstream(parentPath(stored)) << "keep";
    return parentPath(stored);
}

class InterruptedPurge : public StoredItems, public ::testing::WithParamInterface<LeftOver> {};

TEST_P(InterruptedPurge, SettlesOnlyWhenTheStoredEntryIsReallyGone) {
    const LeftOver& c = GetParam();
    for (const bool byReconcile : {true, false}) {
        fixture.emplace();
        auto engine = core();
        const auto ids = removeAway(*engine, {request(path("Downloads/instalace.dmg"), c.destination)});
        ASSERT_EQ(ids.size(), 1u);
        LogRecord began = *latest(*engine, ids[0]);
        began.message = std::string(journal::kPurgeBegan);
        OperationLog(fixture->dataDir() + "/operations.jsonl").append(began);
        // Called after the announcement is written, so the disk changes while the purge counts as
        // begun, as it would between an interruption and the next start.
        const std::string keeper = c.arrange(*began.storedPath, path("aside"));
        const std::string how = byReconcile ? "reconcile" : "purge";

        if (byReconcile) {
            engine->reconcile();
        } else if (c.gone) {
            EXPECT_NO_THROW(engine->purge(ids[0])) << how;
        } else {
            // Something stands in the stored place that is not the item. The engine can neither
            // delete it nor conclude that the item is gone, so it refuses.
            EXPECT_EQ(failureOf([&] { engine->purge(ids[0]); }), SafetyError::Kind::notRestorable) << how;
        }
        const auto now = latest(*engine, ids[0]);
        EXPECT_EQ(now->phase, c.gone ? Phase::purged : Phase::done) << how;
        // An open case must still show the announcement as its newest record, so that a later run
        // can settle it once the place is clear.
        EXPECT_EQ(now->message, std::string(c.gone ? journal::kSettled : journal::kPurgeBegan)) << how;
        EXPECT_EQ(test::readWholeFile(keeper), "keep") << how << ": another entry is never deleted";
    }
}

// Three arrangements leave another entry at the stored path and stay open. Only the last, where
// the path can no longer exist, is settled.
INSTANTIATE_TEST_SUITE_P(
    LeftOvers, InterruptedPurge,
    ::testing::Values(LeftOver{"anotherFolderInTheItemsPlace", Destination::quarantine, folderInItsPlace, false},
                      LeftOver{"anotherFileInTheItemsPlace", Destination::quarantine, fileInItsPlace, false},
                      LeftOver{"anotherFolderInTheTrashEntrysPlace", Destination::trash, folderInItsPlace, false},
                      LeftOver{"aFileInPlaceOfTheItemFolder", Destination::quarantine, fileInPlaceOfItsFolder,
                               true}),
    [](const ::testing::TestParamInfo<LeftOver>& info) { return std::string(info.param.rule); });

TEST_F(StoredItems, ARestoreInterruptedAfterItsMoveIsSettledAsRestored) {
    for (const Destination destination : {Destination::quarantine, Destination::trash}) {
        for (const bool purgeBegan : {false, true}) {
            fixture.emplace();
            const std::string dmg = path("Downloads/instalace.dmg");
            auto engine = core();
            const auto ids = removeAway(*engine, {request(dmg, destination)});
            ASSERT_EQ(ids.size(), 1u);
            LogRecord record = *latest(*engine, ids[0]);
            if (purgeBegan) {
                // A restore may follow a purge that began and did not finish.
                record.message = std::string(journal::kPurgeBegan);
                OperationLog(fixture->dataDir() + "/operations.jsonl").append(record);
            }
            // Moves the item itself, so the origin holds the recorded identity and the stored
            // place is empty, but the restored record is missing.
            fs::rename(*record.storedPath, dmg);  // what the restore's rename did before the interruption
            const std::string how = std::string(rawValue(destination)) + (purgeBegan ? ", purge began" : "");
            if (purgeBegan) {
                // With a begun purge and an empty stored place, purge would normally settle the
                // record as purged. Here the item is back at its origin, so that would be untrue
                // and the purge must refuse.
                EXPECT_EQ(failureOf([&] { engine->purge(ids[0]); }), SafetyError::Kind::notRestorable)
                    << how << ": a purge finds nothing to delete";
            }

            engine->reconcile();
            const auto settled = latest(*engine, ids[0]);
            // The item found at its origin outweighs a begun purge, so the outcome is restored
            // whether or not one was announced.
            EXPECT_EQ(settled->phase, Phase::restored) << how;
            EXPECT_EQ(settled->message, std::string(journal::kSettled)) << how;
            EXPECT_EQ(test::readWholeFile(dmg), "dmg") << how;
            EXPECT_FALSE(exists(engine->quarantineRoot() + "/" + ids[0].text())) << how << ": nothing left";
        }
    }

    fixture.emplace();
    const std::string dmg = path("Downloads/instalace.dmg");
    auto engine = core();
    const auto ids = removeAway(*engine, {request(dmg)});
    const std::string stored = *latest(*engine, ids[0])->storedPath;
    fs::rename(stored, dmg);
    // The fixture takes paths relative to its home, so the home and the slash after it are cut
    // off: with home /h, the path /h/a/b becomes a/b.
    fixture->write(stored.substr(fixture->home().size() + 1), "something else");
    engine->reconcile();
    // The item is back at its origin, but reconcile settles a restore only when the stored place
    // is empty as well. With another entry there the record stays as it was.
    EXPECT_EQ(latest(*engine, ids[0])->phase, Phase::done) << "something still stands in the stored place";
}

} // namespace
} // namespace velmora
