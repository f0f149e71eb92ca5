/*
 * Exercises the system store on real files in a sandbox: an item moves into a quarantine folder,
 * is then restored or purged, and the tests compare the disk with the journal. The fixture opens
 * the store on first use, over a fake launchctl and a clock kept in a member, so a test sets the
 * time and what happens during a bootout. Hooks around the durable steps let tests swap files,
 * throw or end the process at a chosen instant. Reconcile must then settle interrupted work to a
 * phase that matches where the item lies.
 */
#include "System/SystemStore.h"

#include "Platform/DurableStep.h"
#include "Platform/FileInfo.h"
#include "Safety/JournalTexts.h"
#include "Safety/PurgeRemains.h"
#include "Support/PathText.h"
#include "System/SystemError.h"
#include "VelmoraCore/Safety/Newcomer.h"
#include "VelmoraCore/System/FakeLaunchctl.h"
#include "VelmoraCore/System/SystemSandbox.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace velmora {
namespace {

using test::FakeLaunchctl;
using test::SystemSandbox;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The SystemError an operation throws, as its technical description; "no error" when it succeeds.
template <typename Operation>
std::string failureOf(Operation&& operation) {
    // Catches nothing but SystemError, so another exception type passes through and fails the test
    // instead of being mistaken for a refusal by the store.
    try {
        operation();
    } catch (const SystemError& error) {
        return error.technicalDescription();
    }
    return "no error";
}

// Fixture with one sandbox, one fake launchctl and at most one shared store per test. The store's
// callbacks refer to members of this object, so a store must not outlive it.
class SystemStoreTest : public SystemSandbox {
protected:
    void SetUp() override {
        SystemSandbox::SetUp();
        // An hour ahead of the file system's clock, in whole seconds as the
        // journal keeps them: the store must never need the two to agree.
        m_now = std::chrono::floor<std::chrono::seconds>(systemNow()) + std::chrono::hours(1);
    }

    // The clock callback reads m_now on each call, so moving m_now forward also moves the time of
    // a store that is already open. The owner defaults to the user running the tests, who owns the
    // sandbox files; passing another id makes the ownership check fail.
    std::unique_ptr<SystemStore> openStore(std::uint32_t owner = ::getuid()) {
        return std::make_unique<SystemStore>(root(), owner, m_launchctl.runner(), [this] { return m_now; });
    }
    // Opens on the first call and then keeps the same instance, so a test can prepare the disk or
    // m_now beforehand. Opening also creates the quarantine folder and the journal, which tests
    // that write to them directly depend on.
    SystemStore& store() {
        if (!m_store) m_store = openStore();
        return *m_store;
    }
    [[nodiscard]] std::string base() const { return path("Library/Application Support/Velmora System"); }
    [[nodiscard]] std::string quarantineFolder() const { return base() + "/Quarantine"; }
    [[nodiscard]] std::vector<LogRecord> records() { return store().log().records(); }
    [[nodiscard]] std::vector<Phase> phases() {
        std::vector<Phase> result;
        for (const LogRecord& record : records()) result.push_back(record.phase);
        return result;
    }
    // Takes the identity and the mark at the moment of the call, so the item matches its scan.
    // Tests that need a change between scan and request call the store directly with values taken
    // earlier.
    Uuid quarantine(const std::string& item, const std::string& reason = "test") {
        return store().quarantine(item, identityOf(item), markAt(item), reason);
    }

    Date m_now;
    FakeLaunchctl m_launchctl;
    std::unique_ptr<SystemStore> m_store;
};

TEST_F(SystemStoreTest, QuarantineRestoreAndPurge) {
    const std::string daemonPlist = daemon("com.example.d.plist", "com.example.d");
    const FileIdentity identity = identityOf(daemonPlist);
    // The reason is 98 one-byte letters and three two-byte ones: 101 characters in 104 bytes. Cut
    // to 100 characters it keeps two of the long letters, 102 bytes, so counting bytes would give
    // a different result or split a letter.
    const Uuid id = store().quarantine(daemonPlist, identity, markAt(daemonPlist),
                                       std::string(98, 'x') + "\xC5\x99\xC5\x99\xC5\x99");

    // The stored path is the quarantine folder, a folder named after the operation's id, then the
    // item's own name. The id folder keeps items of the same name apart.
    const std::string stored = quarantineFolder() + "/" + id.text() + "/com.example.d.plist";
    EXPECT_FALSE(fs::exists(daemonPlist));
    // An unchanged identity shows that the item was renamed into the store and not copied, since a
    // copy would have an inode of its own.
    EXPECT_EQ(identityOf(stored), identity);
    EXPECT_EQ(m_launchctl.calls, (std::vector<std::vector<std::string>>{{"bootout", "system/com.example.d"}}));
    const std::vector<LogRecord> quarantined = records();
    ASSERT_EQ(quarantined.size(), 2u);
    EXPECT_EQ(quarantined[0].phase, Phase::intent);
    EXPECT_EQ(quarantined[1].phase, Phase::done);
    for (const LogRecord& record : quarantined) {
        EXPECT_EQ(record.id, id);
        EXPECT_EQ(record.destination, Destination::quarantine);
        EXPECT_EQ(record.originalPath, daemonPlist);
        EXPECT_EQ(record.storedPath, stored);
        EXPECT_EQ(record.identity, identity);
        EXPECT_GT(record.bytes, 0);
        EXPECT_EQ(record.reason, std::string(98, 'x') + "\xC5\x99\xC5\x99") << "cut to 100 characters";
        EXPECT_EQ(record.message, std::nullopt);
    }
    // The journal holds two records for this id but the history shows one entry, the latest. Tests
    // therefore use the history for the current state and the records for the steps that led
    // there.
    EXPECT_EQ(store().history(), (std::vector<LogRecord>{quarantined[1]}));

    // Moves the clock so that the date of the restored record can be told from that of the done
    // record.
    m_now += 60s;
    store().restore(id);
    EXPECT_EQ(identityOf(daemonPlist), identity);
    EXPECT_FALSE(fs::exists(quarantineFolder() + "/" + id.text())) << "the empty id folder goes";
    EXPECT_EQ(store().history().at(0).phase, Phase::restored);
    EXPECT_EQ(store().history().at(0).date, m_now);
    EXPECT_EQ(m_launchctl.calls.size(), 1u) << "a restored daemon is not loaded again";
    EXPECT_EQ(failureOf([&] { store().restore(id); }), "notRestorable");
    EXPECT_EQ(failureOf([&] { store().purge(id); }), "notRestorable");

    // An agent moves without any launchctl call; a folder is deleted whole.
    const std::string agent = plist("Library/LaunchAgents", "com.example.a.plist", "com.example.a");
    const Uuid agentId = quarantine(agent);
    // Still the one bootout made for the daemon at the start.
    EXPECT_EQ(m_launchctl.calls.size(), 1u);
    const std::string cache = path("Library/Caches/com.example.cache");
    write("Library/Caches/com.example.cache/a/b/c");
    const Uuid cacheId = quarantine(cache);
    store().purge(cacheId);
    EXPECT_FALSE(fs::exists(quarantineFolder() + "/" + cacheId.text()));
    const std::vector<LogRecord> all = records();
    ASSERT_GE(all.size(), 2u);
    // A purge appends two records: first another done record whose message says that deletion
    // began, then the purged one. Because the first keeps the done phase, a purge stopped in
    // between still counts as a stored item.
    EXPECT_EQ(all[all.size() - 2].phase, Phase::done);
    EXPECT_EQ(all[all.size() - 2].message, "Trvalé mazání zahájeno");
    EXPECT_EQ(all.back().phase, Phase::purged);
    EXPECT_EQ(all.back().message, std::nullopt);
    EXPECT_EQ(failureOf([&] { store().purge(cacheId); }), "notRestorable");
    // The history runs from the newest operation back, so the cache is at 0, the agent at 1 and
    // the daemon at 2.
    EXPECT_EQ(store().history().at(1).id, agentId);
}

TEST_F(SystemStoreTest, RefusalsBeforeTheIntentWriteNothing) {
    const std::string plist = daemon("com.example.d.plist", "com.example.d");
    FileIdentity other = identityOf(plist);
    // Any other inode number will do: the request now names a file that is not the one on disk,
    // while path and mark still fit.
    ++other.inode;
    EXPECT_EQ(failureOf([&] { (void)store().quarantine(plist, other, markAt(plist), "r"); }), "changed");
    // The label inside is harmless; the file name alone leads to the refusal, as the name in the
    // error shows.
    const std::string apple = daemon("com.apple.x.plist", "com.example.x");
    EXPECT_EQ(failureOf([&] { (void)quarantine(apple); }), "refused(protected(\"com.apple.x.plist\"))");
    EXPECT_TRUE(records().empty());
    EXPECT_TRUE(fs::exists(plist));
    EXPECT_TRUE(m_launchctl.calls.empty());
}

TEST_F(SystemStoreTest, FailedMoveLeavesAFailedRecordAndNoFolder) {
    const std::string plist = daemon("com.example.d.plist", "com.example.d");
    // The bootout falls after the intent record and before the move. Removing the file there makes
    // the move fail with error 2, no such file, when an intent is already in the journal and has
    // to be answered by a failed record.
    m_launchctl.duringBootout = [&] { fs::remove(plist); };
    EXPECT_EQ(failureOf([&] { (void)quarantine(plist); }), "posix(move, 2)");
    EXPECT_EQ(phases(), (std::vector<Phase>{Phase::intent, Phase::failed}));
    EXPECT_EQ(records().back().message, "posix(move, 2)");
    // The id folder made for the move is removed again when the move fails, so failures leave no
    // empty folders behind.
    EXPECT_TRUE(fs::is_empty(quarantineFolder()));
    EXPECT_EQ(failureOf([&] { store().restore(records().back().id); }), "notRestorable");
}

TEST_F(SystemStoreTest, ItemSwappedDuringTheMoveGoesBack) {
    const std::string plist = daemon("com.example.d.plist", "com.example.d");
    const std::string impostor = write("impostor", test::plistText("Label", "com.example.d"));
    // The rename puts the impostor over the plist in one step, with the same label and path, so
    // the identity has to tell the two apart.
    m_launchctl.duringBootout = [&] { fs::rename(impostor, plist); };
    // Read now because the hook has not run yet; once the bootout happens, nothing is left under
    // the impostor's first path.
    const FileIdentity swapped = identityOf(impostor);
    EXPECT_EQ(failureOf([&] { (void)quarantine(plist); }), "changed");
    EXPECT_EQ(identityOf(plist), swapped) << "what was moved is put back";
    EXPECT_EQ(phases(), (std::vector<Phase>{Phase::intent, Phase::failed}));
    EXPECT_EQ(records().back().message, "changed");
    EXPECT_TRUE(fs::is_empty(quarantineFolder()));
}

TEST_F(SystemStoreTest, AnyItemSwappedJustBeforeTheRenameGoesBack) {
    // A cache file involves no launchctl call, so the swap has to come through the hook that runs
    // just before a durable rename.
    const std::string cache = write("Library/Caches/com.example.c", "planned");
    const FileIdentity planned = identityOf(cache);
    const EntryMark mark = markAt(cache);
    bool swapped = false;
    setDurableStepAheadHook([&] {
        // Swaps on the first call and does nothing afterwards. Putting the impostor back is a
        // rename too and calls the hook again; a second swap would disturb the very step under
        // test.
        if (std::exchange(swapped, true)) return;
        // The planned file is kept under another name rather than deleted. Its inode stays in use,
        // so the impostor cannot receive it and pass for the planned file.
        fs::rename(cache, path("aside"));
        std::ofstream(cache) << "impostor";
    });
    const std::string failure = failureOf([&] { (void)store().quarantine(cache, planned, mark, "test"); });
    // The hook is set globally and captures locals of this test by reference, so it is cleared
    // before the checks and before those locals go away.
    setDurableStepAheadHook({});
    EXPECT_EQ(failure, "changed");
    EXPECT_EQ(test::readWholeFile(cache), "impostor") << "what was moved is put back";
    EXPECT_EQ(identityOf(path("aside")), planned);
    EXPECT_EQ(phases(), (std::vector<Phase>{Phase::intent, Phase::failed}));
    EXPECT_TRUE(fs::is_empty(quarantineFolder()));
}

TEST_F(SystemStoreTest, AnImpostorThatCannotGoBackIsRecordedWhereItStays) {
    const std::string cache = write("Library/Caches/com.example.c", "planned");
    const FileIdentity planned = identityOf(cache);
    const EntryMark mark = markAt(cache);
    // The first rename is the move, the second the impostor's way back.
    int renames = 0;
    // On the second call a third file takes the original name just before the impostor would
    // return to it. The way back must not overwrite that file, so the impostor has to stay in the
    // store.
    setDurableStepAheadHook([&] {
        if (++renames == 1) {
            fs::rename(cache, path("aside"));
            std::ofstream(cache) << "impostor";
        } else {
            std::ofstream(cache) << "third";
        }
    });
    const std::string failure = failureOf([&] { (void)store().quarantine(cache, planned, mark, "test"); });
    setDurableStepAheadHook({});
    EXPECT_EQ(failure, "changed");
    EXPECT_EQ(renames, 2);
    EXPECT_EQ(test::readWholeFile(cache), "third");
    EXPECT_EQ(identityOf(path("aside")), planned);

    const LogRecord record = store().history().at(0);
    // The last phase is done, not failed, because something does lie in the store. A failed record
    // would leave the impostor there with no way to restore or purge it.
    EXPECT_EQ(phases(), (std::vector<Phase>{Phase::intent, Phase::done}));
    EXPECT_EQ(record.message, std::string(journal::kStranded));
    ASSERT_TRUE(record.storedPath);
    EXPECT_EQ(test::readWholeFile(*record.storedPath), "impostor") << "the record names what stayed";
    // The record carries the identity of what was really stored, not of the planned file. Restore
    // and purge compare against it, so the planned identity would make both refuse.
    EXPECT_EQ(identityOf(*record.storedPath), record.identity);
    // Frees the original name, since a restore refuses when something stands there.
    fs::remove(cache);
    store().restore(record.id);
    EXPECT_EQ(test::readWholeFile(cache), "impostor") << "restored like any stored item";
    EXPECT_TRUE(fs::is_empty(quarantineFolder()));
}

TEST_F(SystemStoreTest, ReconcileNamesAnImpostorAnInterruptionLeftInTheStore) {
    const std::string cache = write("Library/Caches/com.example.c", "planned");
    const Uuid id = Uuid::random();
    const std::string folder = quarantineFolder() + "/" + id.text();
    // An intent as the store would have written it before the move: the planned file's identity
    // and its size, 7 bytes for "planned". What lies in the folder below will not match that
    // identity.
    const LogRecord intent{id,   m_now, Phase::intent, Destination::quarantine, cache, folder + "/com.example.c",
                           identityOf(cache), 7,     "test",        std::nullopt, std::nullopt, std::nullopt};
    // Writes through a second log object on the same file. Asking the store for the path opens it
    // first, which creates the quarantine folder that the next step needs as a parent.
    OperationLog(store().log().path()).append(intent);
    // Interrupted after the impostor had arrived and its way back had failed.
    fs::create_directory(folder);
    std::ofstream(folder + "/com.example.c") << "impostor";

    store().reconcile();
    // Reconcile finds something under the intent's stored path that is not the planned item, so it
    // records what is there, with its identity, instead of calling the operation failed.
    const LogRecord record = store().history().at(0);
    EXPECT_EQ(record.phase, Phase::done);
    EXPECT_EQ(record.message, std::string(journal::kStranded));
    EXPECT_EQ(record.identity, identityOf(folder + "/com.example.c"));
    store().purge(id);
    EXPECT_FALSE(fs::exists(folder)) << "the impostor can be deleted like any stored item";
    EXPECT_EQ(test::readWholeFile(cache), "planned");
}

// A purge proves the stored item and then deletes it. Whatever is swapped in
// for it at an instant between the two that no check sees is left alone,
// under its name, and the purge is recorded only once the proven item is gone.
struct StorePurgeSwap {
    const char* rule;
    bool folder;  // the stored item: a folder, else a file
    bool ahead;   // the hook just before the removal, else the one after the began record
    bool link;    // what takes the name: a link to a stranger's folder, else the stranger's own file
};

// Googletest finds this function by its parameter type and prints the case name in messages;
// without it the parameter would appear as raw bytes.
void PrintTo(const StorePurgeSwap& c, std::ostream* os) { *os << c.rule; }

class StorePurgeSwaps : public SystemStoreTest, public ::testing::WithParamInterface<StorePurgeSwap> {
protected:
    // Clears both hooks even when an unexpected exception leaves the test early. They capture
    // locals of the test body, and a later test that reached them would use dead references.
    void TearDown() override {
        setDurableStepHook({});
        setDurableStepAheadHook({});
        SystemStoreTest::TearDown();
    }
};

TEST_P(StorePurgeSwaps, NeitherDeleteTheStrangerNorRecordTheItemPurged) {
    const StorePurgeSwap& c = GetParam();
    const std::string keep = write("Users/Shared/Cizí/keep", "keep");
    // A second name for the same file, so its link count is 2 as long as the other name exists,
    // whether that is still the first path or the stored one. Deleting it through the store would
    // drop the count to 1.
    fs::create_hard_link(keep, path("Users/Shared/witness"));  // tells whether the stranger's file lost its name
    const std::string item =
        c.folder ? fs::path(write("Library/Caches/com.example.f/data", "planned")).parent_path().string()
                 : write("Library/Caches/com.example.c", "planned");
    const Uuid id = quarantine(item);
    const LogRecord record = store().history().at(0);
    ASSERT_TRUE(record.storedPath);
    const std::string stored = *record.storedPath;
    const std::string aside = quarantineFolder() + "/" + id.text() + "/aside";

    std::optional<FileIdentity> arrived;
    // Runs once: the proven item moves aside within its id folder, the stranger takes the stored
    // name, and its identity is noted for the check afterwards. Later hook calls return at once,
    // so the stranger is not moved in turn.
    const auto swap = [&] {
        if (arrived) return;
        fs::rename(stored, aside);
        if (c.link)
            fs::create_directory_symlink(path("Users/Shared/Cizí"), stored);
        else
            fs::rename(keep, stored);
        arrived = identityOf(stored);
    };
    if (c.ahead)
        setDurableStepAheadHook(swap);
    else
        setDurableStepHook(swap);
    const std::string failure = failureOf([&] { store().purge(id); });
    setDurableStepAheadHook({});
    setDurableStepHook({});

    ASSERT_TRUE(arrived);
    // Which check notices the swap depends on the instant and the kind of item, so no particular
    // error is expected, just that the purge does not report success.
    EXPECT_NE(failure, "no error");
    EXPECT_EQ(fileInfo(path("Users/Shared/witness"))->links, 2) << "the stranger's file is kept";
    const auto stands = fileInfo(stored);
    EXPECT_TRUE(stands && stands->identity == *arrived) << "what arrived stands under its name";
    ASSERT_TRUE(fileInfo(aside));
    EXPECT_EQ(fileInfo(aside)->identity, record.identity) << "the item still stands";
    EXPECT_EQ(store().history().at(0).phase, Phase::done) << "never recorded purged while it stands";
}

// The rule text is also the last part of the test's name, so each one must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Instants, StorePurgeSwaps,
                         ::testing::Values(StorePurgeSwap{"aFolderJustAfterTheBeganRecord", true, false, true},
                                           StorePurgeSwap{"aFolderJustBeforeItsRemoval", true, true, true},
                                           StorePurgeSwap{"aFileJustAfterTheBeganRecord", false, false, true},
                                           StorePurgeSwap{"aFileJustBeforeItsRemoval", false, true, true},
                                           StorePurgeSwap{"aStrangersFileAtAFoldersNameJustBeforeItsRemoval", true,
                                                          true, false},
                                           StorePurgeSwap{"aStrangersFileAtAFilesNameJustAfterTheBeganRecord", false,
                                                          false, false},
                                           StorePurgeSwap{"aStrangersFileAtAFilesNameJustBeforeItsRemoval", false,
                                                          true, false}),
                         [](const auto& info) { return std::string(info.param.rule); });

// A purge stopped right after its first step, the file's rename to its
// remains' name: the file is whole there, still stored, and is restored or
// purged from there.
TEST_F(SystemStoreTest, AFileLeftUnderItsRemainsNameIsStillStored) {
    // Both rounds use the same path. The first puts the file back, the second writes and
    // quarantines it again under a new id, so neither depends on the other's record.
    for (const bool thenRestore : {true, false}) {
        const std::string cache = write("Library/Caches/com.example.c", "whole");
        const Uuid id = quarantine(cache);
        const std::string folder = quarantineFolder() + "/" + id.text();
        int steps = 0;  // the began record, then the rename
        setDurableStepHook([&] {
            // The hook runs after a step has taken effect: at count 2 the rename is done and the
            // deletion has not started. The exception is not a SystemError, and the store has to
            // let it through without recording a purge.
            if (++steps == 2) throw std::runtime_error("stopped");
        });
        EXPECT_THROW(store().purge(id), std::runtime_error);
        setDurableStepHook({});
        ASSERT_EQ(test::readWholeFile(folder + "/" + purgeRemainsName(id)), "whole");

        // Reconcile must look under the remains' name as well as the stored one. If it checked the
        // stored name alone, it would find nothing after a begun purge and record a whole file as
        // purged.
        store().reconcile();
        EXPECT_EQ(store().history().at(0).phase, Phase::done) << "never recorded purged while it stands";
        if (thenRestore) {
            EXPECT_EQ(failureOf([&] { store().restore(id); }), "no error");
            EXPECT_EQ(test::readWholeFile(cache), "whole");
            EXPECT_EQ(store().history().at(0).phase, Phase::restored);
        } else {
            EXPECT_EQ(failureOf([&] { store().purge(id); }), "no error");
            EXPECT_EQ(store().history().at(0).phase, Phase::purged);
            EXPECT_FALSE(fs::exists(cache));
        }
        EXPECT_FALSE(fs::exists(folder)) << "nothing left in the store";
    }
}

TEST_F(SystemStoreTest, RestoreNeverOverwrites) {
    const std::string cache = write("Library/Caches/com.example.c", "old");
    const Uuid id = quarantine(cache);
    // Takes the original name while the old file is in the store. The refused restore must leave
    // both files and the done phase as they are, so it can be repeated once the name is free.
    write("Library/Caches/com.example.c", "new");
    EXPECT_EQ(failureOf([&] { store().restore(id); }), "destinationExists");
    EXPECT_EQ(test::readWholeFile(cache), "new");
    EXPECT_EQ(test::readWholeFile(quarantineFolder() + "/" + id.text() + "/com.example.c"), "old");
    EXPECT_EQ(store().history().at(0).phase, Phase::done);
}

TEST_F(SystemStoreTest, OnlyAnIntactDoneItemIsRestorable) {
    const std::string cache = write("Library/Caches/com.example.c");
    const Uuid id = quarantine(cache);
    const std::string stored = quarantineFolder() + "/" + id.text() + "/com.example.c";
    fs::rename(stored, path("aside"));  // kept, so the replacement cannot reuse its inode
    // The sandbox's write takes a path relative to the root, so the root and the slash after it
    // are cut off.
    write(stored.substr(root().size() + 1), "replaced");
    EXPECT_EQ(failureOf([&] { store().restore(id); }), "notRestorable") << "another inode";
    EXPECT_EQ(failureOf([&] { store().purge(id); }), "notRestorable");
    EXPECT_TRUE(fs::exists(stored)) << "nothing unknown is deleted";
    EXPECT_EQ(failureOf([&] { store().restore(Uuid::random()); }), "notRestorable");
}

// A newcomer given a scanned item's name and its freed inode: after the scan
// (before the request comes) or just before the move, where only the moved
// entry's own look can tell it from the item.
class SystemStoreNewcomerInPlaceOfTheScanned : public SystemStoreTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SystemStoreNewcomerInPlaceOfTheScanned, IsNotSetAside) {
    const bool justBeforeTheMove = GetParam();
    // The two files differ in size and content but are meant to share path and inode. The mark
    // taken here at the scan is then what the store is given to tell them apart.
    const std::string cache = write("Library/Caches/com.example.c", std::string(65'536, 'i'));
    const FileIdentity scanned = identityOf(cache);
    const EntryMark seen = markAt(cache);
    const std::string newcomer(4'096, 'n');
    std::optional<FileIdentity> planted;  // the newcomer's identity, once it is in place
    // Sets planted only when the replacement really received the freed inode; until then the hook
    // may try again. Once it is set, further calls do nothing, so the newcomer is not replaced on
    // its way back.
    const auto plant = [&] {
        if (!planted && test::replaceWithNewcomer(cache, path("Library/Caches"), Date{}, newcomer))
            planted = identityOf(cache);
    };
    if (justBeforeTheMove)
        setDurableStepAheadHook(plant);
    else
        plant();
    const std::string failure = failureOf([&] { (void)store().quarantine(cache, scanned, seen, "test"); });
    setDurableStepAheadHook({});
    // Without a reused inode the identities differ and the test would show nothing beyond the
    // plain swap tests, so it is skipped. This comes after the hook is cleared.
    if (!planted) GTEST_SKIP() << "this file system does not hand out a freed inode again";
    ASSERT_EQ(planted, scanned) << "the newcomer carries the scanned identity";

    EXPECT_EQ(failure, "changed");
    EXPECT_TRUE(test::readWholeFile(cache) == newcomer) << "the newcomer stays where it was";
    // A newcomer already there at the request is refused before the intent. One planted just
    // before the rename comes after the intent, so there the journal may hold records, but none of
    // them done.
    if (!justBeforeTheMove) {
        EXPECT_TRUE(records().empty()) << "refused before anything is journalled";
    }
    for (const LogRecord& record : records()) EXPECT_NE(record.phase, Phase::done) << "nothing recorded as stored";
    EXPECT_TRUE(fs::is_empty(quarantineFolder()));
}

INSTANTIATE_TEST_SUITE_P(Moments, SystemStoreNewcomerInPlaceOfTheScanned, ::testing::Bool(), [](const auto& info) {
    return info.param ? "justBeforeTheMove" : "afterTheScan";
});

// When a stranger is given the stored item's name and its freed inode,
// against the store's clock when it set the item aside.
struct StoreArrivalCase {
    const char* when;
    std::chrono::seconds storeClockAhead;  // of the file system's, when the item is set aside
    bool inALaterSecond;                   // than the record's, or at once
};

void PrintTo(const StoreArrivalCase& c, std::ostream* os) { *os << c.when; }

class SystemStoreNewcomer : public SystemStoreTest, public ::testing::WithParamInterface<StoreArrivalCase> {};

TEST_P(SystemStoreNewcomer, WithTheStoredItemsInodeIsNeitherRestoredNorDeleted) {
    const std::string cache = write("Library/Caches/com.example.c", "the item");
    // Sets the clock before the store records the item. Whole seconds are used, as the journal
    // keeps them, so a newcomer made at once can fall in the same second as the record.
    m_now = std::chrono::floor<std::chrono::seconds>(systemNow()) + GetParam().storeClockAhead;
    const Uuid id = quarantine(cache);
    const LogRecord record = store().history().at(0);
    const std::string stored = quarantineFolder() + "/" + id.text() + "/com.example.c";
    // Replaces the stored file itself, so path and inode both match the record. A later second is
    // asked for through the record's date; an empty date means at once.
    if (!test::replaceWithNewcomer(stored, path("Library/Caches"),
                                   GetParam().inALaterSecond ? test::nextSecond(record.date) : Date{}, "a stranger"))
        GTEST_SKIP() << "this file system does not hand out a freed inode again";
    ASSERT_EQ(identityOf(stored), record.identity) << "the newcomer carries the recorded identity";

    EXPECT_EQ(failureOf([&] { store().restore(id); }), "notRestorable");
    EXPECT_FALSE(fs::exists(cache)) << "nothing moved to the item's place";
    EXPECT_EQ(failureOf([&] { store().purge(id); }), "notRestorable");
    // 31 days is past the 30-day limit, so the record itself is due. The count of 0 shows that an
    // expired date does not override the check of the stored item.
    m_now += 31 * 24h;
    EXPECT_EQ(store().purgeExpired(), 0);
    EXPECT_EQ(test::readWholeFile(stored), "a stranger") << "the newcomer is whole";
    // A begun purge would have added another done record, so exactly two phases prove that none of
    // the refused calls got that far.
    EXPECT_EQ(phases(), (std::vector<Phase>{Phase::intent, Phase::done})) << "no purge was begun";
}

// The last two cases defeat a simple comparison of dates: within the record's second the two look
// equal, and with the store an hour ahead the newcomer seems older than the record although it
// came later.
INSTANTIATE_TEST_SUITE_P(Times, SystemStoreNewcomer,
                         ::testing::Values(StoreArrivalCase{"inALaterSecond", 0s, true},
                                           StoreArrivalCase{"withinTheRecordsSecond", 0s, false},
                                           StoreArrivalCase{"storeClockAnHourAhead", 1h, false}),
                         [](const auto& info) { return std::string(info.param.when); });

// The stored item removed by another program, or by a purge stopped right
// after its deletion, and then a new file at the item's origin that took the
// freed inode: reconcile must not record the item as put back.
class SystemStoreNewcomerAtOrigin : public SystemStoreTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SystemStoreNewcomerAtOrigin, IsNotRecordedAsTheItemPutBack) {
    const bool purgeBegan = GetParam();
    const std::string cache = write("Library/Caches/com.example.c", "the item");
    const Uuid id = quarantine(cache);
    LogRecord record = store().history().at(0);
    const std::string stored = quarantineFolder() + "/" + id.text() + "/com.example.c";
    if (purgeBegan) {
        // The message is the one difference from the done record already in the journal, so it
        // alone marks a purge as begun.
        record.message = std::string(journal::kPurgeBegan);
        OperationLog(base() + "/operations.jsonl").append(record);
    }
    if (!test::replaceWithNewcomer(stored, path("Library/Caches"), Date{}, "a newcomer"))
        GTEST_SKIP() << "this file system does not hand out a freed inode again";
    // Now the stored path is empty and a file with the recorded inode stands at the origin, which
    // by identity alone looks exactly like a finished restore.
    fs::rename(stored, cache);
    ASSERT_EQ(identityOf(cache), record.identity) << "the newcomer carries the recorded identity";

    store().reconcile();
    // After a begun purge the missing item can be taken as deleted and becomes purged. Without
    // that record nothing explains its absence, so the entry stays done.
    EXPECT_EQ(store().history().at(0).phase, purgeBegan ? Phase::purged : Phase::done);
    EXPECT_EQ(test::readWholeFile(cache), "a newcomer") << "the newcomer is untouched";
}

INSTANTIATE_TEST_SUITE_P(Purges, SystemStoreNewcomerAtOrigin, ::testing::Bool(), [](const auto& info) {
    return info.param ? "afterAStoppedPurge" : "storedItemRemoved";
});

// The item itself, set aside a moment after it was written, is still the
// item whatever the store's clock said then.
class SystemStoreClock : public SystemStoreTest, public ::testing::WithParamInterface<std::chrono::seconds> {};

TEST_P(SystemStoreClock, LetsTheItemBeRestoredAndPurged) {
    const std::string restored = write("Library/Caches/com.example.r", "restored");
    const std::string purged = write("Library/Caches/com.example.p", "purged");
    // With 5 seconds behind, the files are newer than the record's date, as a newcomer's would be.
    // The store must still accept them, so a file time later than the record cannot by itself be
    // grounds for refusal.
    m_now = systemNow() + GetParam();
    const Uuid restoredId = quarantine(restored);
    const Uuid purgedId = quarantine(purged);

    store().restore(restoredId);
    EXPECT_EQ(test::readWholeFile(restored), "restored");
    store().purge(purgedId);
    EXPECT_FALSE(fs::exists(quarantineFolder() + "/" + purgedId.text()));
    EXPECT_EQ(store().history().at(0).phase, Phase::purged);
}

// Test names cannot contain a minus sign, so the sign becomes a word: -5 gives storeClock5sBehind
// and 3600 gives storeClock3600sAhead.
INSTANTIATE_TEST_SUITE_P(Clocks, SystemStoreClock, ::testing::Values(-5s, 0s, 3600s), [](const auto& info) {
    const auto ahead = info.param.count();
    return ahead < 0 ? "storeClock" + std::to_string(-ahead) + "sBehind"
                     : "storeClock" + std::to_string(ahead) + "sAhead";
});

TEST_F(SystemStoreTest, PurgeExpiredTakesOnlyItemsOlderThan30Days) {
    const Date start = m_now;
    const Uuid old = quarantine(write("Library/Caches/com.example.old"));
    const Uuid vanished = quarantine(write("Library/Caches/com.example.vanished"));
    // Leaves a done record with nothing behind it. It is as old as the first item, so it is due as
    // well, but must be neither counted nor recorded as purged.
    fs::remove_all(quarantineFolder() + "/" + vanished.text());
    m_now = start + 48h;
    const Uuid young = quarantine(write("Library/Caches/com.example.young"));

    // The first two items are now 31 days old and the young one, taken 48 hours later, 29 days.
    // With a limit of 30 days only the first is both due and present, hence the count of 1.
    m_now = start + 31 * 24h;
    EXPECT_EQ(store().purgeExpired(), 1);
    for (const LogRecord& record : store().history()) {
        const Phase expected = record.id == old ? Phase::purged : Phase::done;  // the vanished one is skipped
        EXPECT_EQ(record.phase, expected) << (record.id == young ? "young" : record.id == vanished ? "vanished" : "old");
    }
}

TEST_F(SystemStoreTest, UnsafeStoreDoesNotOpen) {
    fs::create_directories(base());
    // Sets the mode explicitly because the one from creation depends on the umask. 0755 lets group
    // and others read the folder, which is enough for the store to refuse it.
    ASSERT_EQ(::chmod(base().c_str(), 0755), 0);
    EXPECT_EQ(failureOf([&] { (void)openStore(); }), "unsafeStore");
    struct stat status{};
    ASSERT_EQ(::lstat(base().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0755u) << "nothing is repaired";

    ASSERT_EQ(::chmod(base().c_str(), 0700), 0);
    // The folder is private now but belongs to the current user, so a store expecting the next
    // user id must refuse it.
    EXPECT_EQ(failureOf([&] { (void)openStore(::getuid() + 1); }), "unsafeStore") << "another owner";
    EXPECT_EQ(failureOf([&] { (void)openStore(); }), "no error");
    EXPECT_TRUE(fs::exists(base() + "/operations.jsonl"));
    ASSERT_EQ(::lstat((base() + "/operations.jsonl").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    ASSERT_EQ(::chmod(quarantineFolder().c_str(), 0750), 0);
    EXPECT_EQ(failureOf([&] { (void)openStore(); }), "unsafeStore") << "the quarantine folder too";

    fs::rename(base(), path("real"));
    fs::create_directory_symlink(path("real"), base());
    EXPECT_EQ(failureOf([&] { (void)openStore(); }), "unsafeStore") << "a link to a store";
    // Removes the link and not the folder it points to, which frees the name for a plain file.
    fs::remove(base());
    write("Library/Application Support/Velmora System");
    EXPECT_EQ(failureOf([&] { (void)openStore(); }), "unsafeStore") << "a file";

    // Error 2 is no such file: opening creates the store's own folder but expects the folder above
    // it to exist.
    fs::remove_all(path("Library/Application Support"));
    EXPECT_EQ(failureOf([&] { (void)openStore(); }), "posix(store, 2)") << "parents are not created";
}

// What a crash after the k-th durable step of quarantine and purge (or restore) leaves.
enum class FollowUp { purge, restore };

void PrintTo(FollowUp followUp, std::ostream* out) { *out << (followUp == FollowUp::purge ? "thenPurge" : "thenRestore"); }

class SystemStoreCrash : public SystemStoreTest, public ::testing::WithParamInterface<FollowUp> {};

TEST_P(SystemStoreCrash, EveryInterruptionIsSettledByReconcile) {
    const FollowUp followUp = GetParam();
    // Each round ends the operations one step later than the last. The loop stops when the child
    // gets through without reaching the chosen step, so the number of steps need not be known
    // here.
    for (int crashAt = 1;; ++crashAt) {
        ASSERT_LT(crashAt, 20) << "the operations take a bounded number of steps";
        // Each round has its own root, so what one crash leaves cannot affect the next.
        const fs::path sandbox = m_root / ("crash" + std::to_string(crashAt));
        test::buildSystemRoot(sandbox);
        const std::string item = (sandbox / "Library/Caches/com.example.cache").string();
        fs::create_directories(item + "/inner");
        std::ofstream(item + "/inner/file") << "content";
        const FileIdentity identity = identityOf(item);
        const EntryMark mark = markAt(item);
        auto open = [&] { return SystemStore(sandbox.string(), ::getuid(), m_launchctl.runner(), [this] { return m_now; }); };

        // The operations run in a child process that really ends midway. An exception would unwind
        // the stack and let destructors tidy up, which a crash does not.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int steps = 0;
            setDurableStepHook([&] {
                // Leaves at once, without destructors or exit handlers. The child reports 0 when
                // stopped at the step, 2 when an operation threw and 3 when it finished; leaving
                // through one of these also keeps it from running on into the rest of the test
                // program.
                if (++steps == crashAt) ::_exit(0);
            });
            try {
                SystemStore store = open();
                const Uuid id = store.quarantine(item, identity, mark, "crash");
                followUp == FollowUp::purge ? store.purge(id) : store.restore(id);
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(3);  // finished before the k-th step
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_NE(WEXITSTATUS(status), 2) << "the operations failed at step " << crashAt;

        // A new store on the same root stands for the next start of the program: it knows nothing
        // but what the child left on disk. The hook was set in the child, so this process runs
        // without it.
        SystemStore store = open();
        const std::vector<LogRecord> before = store.history();
        store.reconcile();
        const std::vector<LogRecord> after = store.history();
        ASSERT_EQ(after.size(), 1u) << "step " << crashAt;
        const LogRecord& record = after[0];
        // An open intent must be closed by a new record carrying this message, which tells it from
        // one written by an operation that ran to its end.
        if (before[0].phase == Phase::intent) {
            EXPECT_EQ(record.message, "Doplněno po přerušení");
        }
        const bool atOrigin = identityOf(item) == identity;
        // Once its purge began, the item may lie under the remains' name its deletion renames it to first.
        const std::string remains =
            record.storedPath ? parentPath(*record.storedPath) + "/" + purgeRemainsName(record.id) : std::string{};
        const bool stored = record.storedPath && (identityOf(*record.storedPath) == identity ||
                                                  (purgeBegan(record) && identityOf(remains) == identity));
        // The final phase must agree with the disk: failed and restored mean the item is at its
        // origin alone, done means in the store alone, purged means in neither place.
        switch (record.phase) {
        case Phase::failed:
        case Phase::restored:
            EXPECT_TRUE(atOrigin && !stored) << "step " << crashAt;
            break;
        case Phase::done:
            EXPECT_TRUE(stored && !atOrigin) << "step " << crashAt;
            // Never stuck: the settled operation can still be finished.
            EXPECT_EQ(failureOf([&] { followUp == FollowUp::purge ? store.purge(record.id) : store.restore(record.id); }),
                      "no error")
                << "step " << crashAt;
            break;
        case Phase::purged:
            EXPECT_TRUE(!atOrigin && !fs::exists(*record.storedPath) && !fs::exists(remains)) << "step " << crashAt;
            break;
        default: ADD_FAILURE() << "unsettled phase at step " << crashAt;
        }
        // Checked last, so the uninterrupted run goes through the same checks before the loop
        // ends.
        if (WEXITSTATUS(status) == 3) break;
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, SystemStoreCrash, ::testing::Values(FollowUp::purge, FollowUp::restore),
                         [](const ::testing::TestParamInfo<FollowUp>& info) {
                             return std::string(info.param == FollowUp::purge ? "thenPurge" : "thenRestore");
                         });

// The journal of an operation interrupted after its item was deleted or put
// back, written as the store would have left it.
class SystemStoreInterrupted : public SystemStoreTest {
protected:
    // Returns the history's entry for the id whatever its phase; the tests also read purged and
    // restored entries through it. For an unknown id the record is empty, so its stored path must
    // not be dereferenced.
    LogRecord doneRecord(const Uuid& id) {
        for (const LogRecord& record : store().history())
            if (record.id == id) return record;
        return {};
    }
    // Appends through a separate log object, as if an earlier process had written the record. The
    // open store must pick it up from the file, not rely on what it remembers. The journal has to
    // exist, which the quarantine before it ensures.
    void appendBehindTheStore(const LogRecord& record) { OperationLog(base() + "/operations.jsonl").append(record); }
};

TEST_F(SystemStoreInterrupted, PurgeThatHadDeletedItsItemIsSettledAsPurged) {
    const std::string cache = write("Library/Caches/com.example.c/inner");
    const Uuid byReconcile = quarantine(path("Library/Caches/com.example.c"));
    const Uuid byPurge = quarantine(write("Library/Caches/com.example.d"));
    for (const Uuid& id : {byReconcile, byPurge}) {
        LogRecord started = doneRecord(id);
        started.message = "Trvalé mazání zahájeno";
        appendBehindTheStore(started);
        // Deletes the item but leaves its id folder and writes no purged record: the state between
        // the deletion and the last record of a purge.
        fs::remove_all(*started.storedPath);
    }
    EXPECT_EQ(failureOf([&] { store().restore(byReconcile); }), "notRestorable");

    store().reconcile();
    EXPECT_EQ(doneRecord(byReconcile).phase, Phase::purged);
    EXPECT_EQ(doneRecord(byReconcile).message, "Doplněno po přerušení");
    EXPECT_FALSE(fs::exists(quarantineFolder() + "/" + byReconcile.text()));
    EXPECT_EQ(doneRecord(byPurge).phase, Phase::purged) << "both were settled by reconcile";

    // The next purge settles it too, where no reconcile ran first.
    const Uuid third = quarantine(write("Library/Caches/com.example.e"));
    LogRecord started = doneRecord(third);
    started.message = "Trvalé mazání zahájeno";
    appendBehindTheStore(started);
    fs::remove_all(*started.storedPath);
    // Purging an item that is gone succeeds here because the journal shows its deletion had begun.
    // The same call would be refused if another file stood in its place or the item were back at
    // its origin.
    EXPECT_EQ(failureOf([&] { store().purge(third); }), "no error");
    EXPECT_EQ(doneRecord(third).phase, Phase::purged);
    EXPECT_EQ(doneRecord(third).message, "Doplněno po přerušení");
}

TEST_F(SystemStoreInterrupted, ItemThatIsNotGoneStaysAsItIs) {
    const Uuid id = quarantine(write("Library/Caches/com.example.c"));
    LogRecord started = doneRecord(id);
    started.message = "Trvalé mazání zahájeno";
    appendBehindTheStore(started);
    store().reconcile();
    EXPECT_EQ(doneRecord(id).phase, Phase::done) << "the stored item is still there";
    const std::string stored = *started.storedPath;
    // The item still exists, just not where the store put it, and another file has its name. A
    // begun purge is not enough to call it purged, nor may the unknown file be deleted.
    fs::rename(stored, path("aside"));
    write(stored.substr(root().size() + 1), "another");
    store().reconcile();
    EXPECT_EQ(doneRecord(id).phase, Phase::done) << "something else stands in its place";
    EXPECT_EQ(failureOf([&] { store().purge(id); }), "notRestorable");
    EXPECT_TRUE(fs::exists(stored));
}

TEST_F(SystemStoreInterrupted, RestoreThatHadMovedItsItemIsSettledAsRestored) {
    const std::string cache = write("Library/Caches/com.example.c");
    const Uuid id = quarantine(cache);
    const std::string stored = *doneRecord(id).storedPath;
    // Does by hand what a restore does before its record is written: the item is back with its
    // recorded identity while the journal still says done.
    fs::rename(stored, cache);
    store().reconcile();
    EXPECT_EQ(doneRecord(id).phase, Phase::restored);
    EXPECT_EQ(doneRecord(id).message, "Doplněno po přerušení");

    // A restore may follow a purge that began and did not finish: the item
    // back at its place was restored, not purged.
    const Uuid began = quarantine(cache);
    LogRecord started = doneRecord(began);
    started.message = "Trvalé mazání zahájeno";
    appendBehindTheStore(started);
    fs::rename(*started.storedPath, cache);
    // The stored path is empty after a begun purge, as it is after a finished deletion, but the
    // item stands at its origin. Recording it as purged would be wrong, so the origin has to be
    // looked at first.
    EXPECT_EQ(failureOf([&] { store().purge(began); }), "notRestorable") << "nothing to purge";
    store().reconcile();
    EXPECT_EQ(doneRecord(began).phase, Phase::restored);
    EXPECT_EQ(doneRecord(began).message, "Doplněno po přerušení");
    EXPECT_TRUE(fs::exists(cache));
    EXPECT_FALSE(fs::exists(quarantineFolder() + "/" + began.text()));

    // Here no purge was begun and the file is in neither place, so there is no evidence for
    // restored or purged and reconcile must leave the entry alone.
    const Uuid lost = quarantine(cache);
    fs::remove(*doneRecord(lost).storedPath);
    store().reconcile();
    EXPECT_EQ(doneRecord(lost).phase, Phase::done) << "an item neither stored nor at its place is not restored";
}

} // namespace
} // namespace velmora
