/*
 * Runs the engine on a real folder tree and compares the results it returns, the entries on disk
 * and the journal it keeps. Each test prepares a plan from paths in the sandbox and, as a rule,
 * hands it to execute on the same engine. Results come back in the plan's order, and an item's id
 * ties its result to its journal records and to its folder in the quarantine. Time is the
 * sandbox's clockNow, which moves only when a test moves it. Translator and step hooks are set
 * through free functions, so a test that sets them must clear them before what they capture is
 * gone.
 */
#include "EngineSandbox.h"

#include "Platform/DurableStep.h"
#include "Safety/FolderTrash.h"
#include "Safety/SafetyError.h"
#include "Safety/SystemTrash.h"
#include "Support/Localization.h"
#include "Support/ImmutableFlag.h"
#include "Support/PathText.h"
#include "Support/ThrowawayTree.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::EngineSandbox;

class Execution : public EngineSandbox {};

// Turns the refusal into a value to compare. When nothing is thrown it records a failure and
// answers skipped, which no caller here expects, so the caller's own comparison fails as well and
// names its case. Exceptions of other types pass through.
SafetyError::Kind gateOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const SafetyError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "no gate refused";
    return SafetyError::Kind::skipped;
}

// The mask keeps the setuid, setgid and sticky bits beside the permissions, so an answer of 0700
// also says that none of those is set. A failed stat records a failure and answers 0, as st starts
// zeroed.
unsigned modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST_F(Execution, ConstructionMakesEveryNewFolderOfTheQuarantinePrivate) {
    const std::string existing = fixture->root() + "/data";
    // The mode is then set by chmod, because the one create_directory gives depends on the umask
    // of the process.
    fs::create_directory(existing);
    ::chmod(existing.c_str(), 0755);
    // Two levels are missing below the existing folder, so construction has to make the parent of
    // the data folder too, and the quarantine inside it.
    const std::string dataDir = existing + "/Application Support/Velmora";
    // Builds the engine directly instead of through core(), to choose the data folder and to leave
    // the Trash folder out with nullopt.
    const auto build = [&] {
        return SafetyCore(fixture->pathGuard(), Mode::live, dataDir, std::make_shared<FolderTrash>(fixture->trash()),
                          std::nullopt, clock());
    };
    {
        const SafetyCore engine = build();
        EXPECT_EQ(engine.quarantineRoot(), dataDir + "/Quarantine");
        EXPECT_EQ(engine.trashRoot(), fixture->home() + "/.Trash") << "no Trash folder given: the guard's home";
    }
    for (const std::string& made : {existing + "/Application Support", dataDir, dataDir + "/Quarantine"})
        EXPECT_EQ(modeOf(made), 0700u) << made;
    EXPECT_EQ(modeOf(existing), 0755u) << "a folder that was there stays as it was";

    ::chmod((dataDir + "/Quarantine").c_str(), 0750);
    (void)build();
    // 0750 differs from the 0700 a new quarantine gets, so an engine that reset the mode would
    // show here.
    EXPECT_EQ(modeOf(dataDir + "/Quarantine"), 0750u) << "an existing quarantine is accepted unchanged";

    // remove takes only an empty folder, which holds because neither engine above was given
    // anything to store. The name is then free for a regular file.
    fs::remove(dataDir + "/Quarantine");
    std::ofstream(dataDir + "/Quarantine") << "not a folder";
    try {
        (void)build();
        ADD_FAILURE() << "a quarantine that is no folder must refuse the engine";
    } catch (const SafetyError& error) {
        EXPECT_EQ(error, SafetyError::system("Karanténa není dostupná"));
    }
}

TEST_F(Execution, GatesRefuseWholePlansInOrder) {
    using K = SafetyError::Kind;
    // One plan per case: prepare, move the clock by secondsLater, then execute as often as
    // executions says.
    struct Case {
        const char* rule;
        Mode mode;
        double secondsLater;  // clock moved between prepare and execute
        int executions;       // attempts; the last one is judged
        K expected;
    };
    // The first case breaks two rules at once, dry run and 5000 seconds of age, so its expected
    // kind proves which gate comes first. The last is refused as expired on its first attempt, and
    // the second attempt then finds the plan unknown: a refusal for age uses the plan up just as a
    // run does.
    const Case cases[] = {
        {"dry-run refuses before anything else", Mode::dryRunOnly, 5000, 1, K::dryRunOnly},
        {"executed twice", Mode::live, 0, 2, K::unknownPlan},
        {"900.5 seconds later", Mode::live, 900.5, 1, K::planExpired},
        {"dated 901 seconds in the future", Mode::live, -901, 1, K::planExpired},
        {"an expired plan is used up", Mode::live, 1000, 2, K::unknownPlan},
    };
    const Date begin = clockNow;
    int n = 0;
    for (const Case& c : cases) {
        // The counter gives each case a file of its own, since a case that really executes moves
        // its file away.
        const std::string item = fixture->write("Downloads/gate-" + std::to_string(++n), "x");
        auto engine = core(c.mode);
        const CleanupPlan plan = engine->prepare({request(item)});
        // The explicit cast is needed because a duration counted in double does not convert by
        // itself to the clock's integer ticks. Going to the clock's own unit keeps the half second
        // of 900.5, which whole seconds would lose.
        clockNow += std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::duration<double>(c.secondsLater));
        // Starts at 1, so a case with one execution skips this loop and one with two runs it once.
        // Success and refusal are both accepted here, as only the last attempt is judged.
        for (int i = 1; i < c.executions; ++i) {
            try {
                (void)engine->execute(plan, false);
            } catch (const SafetyError&) {
            }
        }
        EXPECT_EQ(gateOf([&] { (void)engine->execute(plan, false); }), c.expected) << c.rule;
        // With two executions the earlier attempt may rightly have moved the item, so its place
        // says nothing about the gate.
        if (c.executions == 1) {
            EXPECT_TRUE(exists(item)) << c.rule << ": the gate touched nothing";
        }
        clockNow = begin;
    }

    const std::string item = path("Downloads/instalace.dmg");
    auto engine = core();
    const CleanupPlan exact = engine->prepare({request(item)});
    // Together with the 900.5 case above this fixes the limit as inclusive: 900 passes, anything
    // later is refused.
    clockNow += std::chrono::seconds(900);
    EXPECT_EQ(engine->execute(exact, false).size(), 1u) << "exactly 900 seconds is still valid";

    auto other = core();
    // An empty plan has no item that could fail, and it is prepared at the current clock, so
    // neither its contents nor its age can explain the refusal.
    const CleanupPlan foreign = engine->prepare({});
    EXPECT_EQ(gateOf([&] { (void)other->execute(foreign, false); }), K::unknownPlan) << "plans belong to their engine";
}

TEST_F(Execution, DryRunChangesNothingOnDiskAndKeepsThePlanOpen) {
    // Lists the paths below the root, sorted because the iterator promises no order. It shows
    // entries that were added, removed or renamed.
    const auto before = [&] {
        std::vector<std::string> tree;
        for (const auto& entry : fs::recursive_directory_iterator(fixture->root())) tree.push_back(entry.path());
        std::sort(tree.begin(), tree.end());
        return tree;
    };
    auto dry = core(Mode::dryRunOnly);
    // Taken after the engine is built, so folders that construction makes are part of the starting
    // state and not counted as a change.
    const auto start = before();
    const CleanupPlan plan = dry->prepare({request(path("Library/Caches/com.example.app")),
                                           request(path("Downloads/instalace.dmg"), Destination::trash)});
    EXPECT_EQ(plan.items.size(), 2u);
    EXPECT_THROW((void)dry->execute(plan, false), SafetyError);
    // The ids are random and name no stored item; each call has to throw a SafetyError all the
    // same.
    EXPECT_THROW(dry->restore(Uuid::random()), SafetyError);
    EXPECT_THROW(dry->purge(Uuid::random()), SafetyError);
    EXPECT_THROW((void)dry->purge(std::vector<Uuid>{Uuid::random()}), SafetyError);
    EXPECT_THROW((void)dry->purgeExpired(), SafetyError);
    EXPECT_THROW((void)dry->emptyTrash(dry->prepareEmptyTrash()), SafetyError);
    EXPECT_EQ(before(), start);
    EXPECT_TRUE(dry->log().records().empty());
}

TEST_F(Execution, MovesIntoQuarantineAndTheTrashWithTheirRecords) {
    auto engine = core();
    const std::string folder = path("Library/Caches/com.example.app");
    const std::string dmg = path("Downloads/instalace.dmg");
    // Identities are read before the run, while the items are still at their paths. A rename keeps
    // them and a copy would get new ones, which is what the comparisons below rely on.
    const auto folderId = fileInfo(folder)->identity;
    const auto dmgId = fileInfo(dmg)->identity;
    const CleanupPlan plan = engine->prepare({request(folder), request(dmg, Destination::trash)});
    const auto results = engine->execute(plan, false);

    ASSERT_EQ(results.size(), 2u);
    EXPECT_FALSE(results[0].error);
    EXPECT_FALSE(results[1].error);
    EXPECT_EQ(results[0].id, plan.items[0].id);

    // A quarantined item lies at the quarantine root, then a folder named by the item's id, then
    // its own name. The id keeps two items of the same name apart.
    const std::string stored = engine->quarantineRoot() + "/" + plan.items[0].id.text() + "/com.example.app";
    EXPECT_FALSE(exists(folder));
    EXPECT_EQ(fileInfo(stored)->identity, folderId) << "moved whole, not copied";
    EXPECT_EQ(test::readWholeFile(stored + "/sub/more.bin"), "more");
    struct stat st {};
    ASSERT_EQ(::stat(parentPath(stored).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    EXPECT_EQ(phases(*engine, plan.items[0].id), (std::vector{Phase::intent, Phase::done}));
    const auto quarantined = latest(*engine, plan.items[0].id);
    EXPECT_EQ(quarantined->storedPath, stored);
    EXPECT_EQ(quarantined->originalPath, folder);
    EXPECT_EQ(quarantined->identity, folderId);
    EXPECT_EQ(quarantined->bytes, plan.items[0].measurement.bytes);
    EXPECT_EQ(quarantined->reason, "test");
    EXPECT_EQ(quarantined->date, clockNow);

    const auto trashed = latest(*engine, plan.items[1].id);
    EXPECT_EQ(phases(*engine, plan.items[1].id), (std::vector{Phase::intent, Phase::done}));
    ASSERT_TRUE(trashed->storedPath);
    EXPECT_EQ(parentPath(*trashed->storedPath), fixture->trash());
    // Only the end of the name is checked: this mover puts something of its own and a hyphen
    // before the original name.
    EXPECT_TRUE(lastPathComponent(*trashed->storedPath).ends_with("-instalace.dmg"));
    EXPECT_EQ(fileInfo(*trashed->storedPath)->identity, dmgId);
    // latest() answers the done record, so the intent has to be looked up among all the records.
    for (const LogRecord& record : engine->log().records()) {
        if (record.id == plan.items[1].id && record.phase == Phase::intent) {
            EXPECT_FALSE(record.storedPath) << "a Trash move's intent does not know its place yet";
        }
    }
}

// The intents must be on disk before the items move, and the outcomes once
// they have: a crash between them is settled from the journal. A run that
// may stop at a failure takes its items one at a time, so an item it stops
// before has no intent.
TEST_F(Execution, EachRecordIsSyncedBeforeTheStepAfterIt) {
    // Together, one sync covers both intents and one both outcomes, four events for two items. One
    // at a time, each item brings its own intent, rename and outcome, six events in all.
    const std::vector<std::string> together{"journal synced", "rename", "rename", "journal synced"};
    const std::vector<std::string> oneByOne{"journal synced", "rename", "journal synced", "journal synced", "rename",
                                            "journal synced"};
    for (const bool stopOnFailure : {false, true}) {
        // The first pass moves both files away, so the second needs a fresh sandbox.
        fixture.emplace();
        auto engine = core();
        const std::string journal = fixture->dataDir() + "/operations.jsonl";
        std::vector<std::string> events;
        // Set after the engine is built, so syncs made by construction are not listed. prepare
        // runs with both hooks in place, so the expected lists also require that it syncs and
        // renames nothing.
        setSyncHook([&](int fd) {
            // The descriptor's entry under /proc leads to the open file, and equivalent compares
            // the files themselves rather than the spelling of their paths.
            const bool isJournal = fs::equivalent(fs::path("/proc/self/fd") / std::to_string(fd), journal);
            events.push_back(isJournal ? "journal synced" : "other synced");
        });
        setDurableStepAheadHook([&] { events.push_back("rename"); });
        const auto results = engine->execute(engine->prepare({request(path("Downloads/instalace.dmg")),
                                                              request(path("Downloads/film.crdownload"),
                                                                      Destination::trash)}),
                                             stopOnFailure);
        // Both hooks hold references to this pass's locals. They are cleared before the ASSERT,
        // which may leave the test early.
        setSyncHook({});
        setDurableStepAheadHook({});
        ASSERT_EQ(results.size(), 2u);
        EXPECT_FALSE(results[0].error || results[1].error);
        EXPECT_EQ(events, stopOnFailure ? oneByOne : together) << "stopOnFailure " << stopOnFailure;
    }
}

TEST_F(Execution, TheUsersTrashMoverJournalsTheNameItChose) {
    auto engine = core(Mode::live, {}, std::make_shared<SystemTrash>(fixture->trash()));
    // Occupies the name the item would take, so the mover has to pick another: "instalace 2.dmg",
    // with the number before the extension.
    fixture->write(".Trash/instalace.dmg", "already there");
    const CleanupPlan plan = engine->prepare({request(path("Downloads/instalace.dmg"), Destination::trash)});
    const auto results = engine->execute(plan, false);
    EXPECT_FALSE(results[0].error);
    EXPECT_EQ(latest(*engine, plan.items[0].id)->storedPath, fixture->trash() + "/instalace 2.dmg");
    EXPECT_EQ(test::readWholeFile(fixture->trash() + "/instalace.dmg"), "already there");
    // The two files differ in content, "dmg" against "already there", so reading the restored one
    // shows that restore followed the journalled name and not the original one.
    engine->restore(plan.items[0].id);
    EXPECT_EQ(test::readWholeFile(path("Downloads/instalace.dmg")), "dmg");
}

// Throws without touching the item, which therefore stays at its origin.
class FailingTrash final : public Trashing {
public:
    TrashedItem trash(const std::string&, const FileIdentity&, const EntryMark&) const override {
        throw SafetyError::system("koš");
    }
};

TEST_F(Execution, AFailingTrashLeavesTheItemAndJournalsTheFailure) {
    auto engine = core(Mode::live, {}, std::make_shared<FailingTrash>());
    const std::string dmg = path("Downloads/instalace.dmg");
    const CleanupPlan plan = engine->prepare({request(dmg, Destination::trash)});
    const auto results = engine->execute(plan, false);
    EXPECT_EQ(results[0].error, SafetyError::system("koš"));
    EXPECT_TRUE(exists(dmg));
    EXPECT_EQ(phases(*engine, plan.items[0].id), (std::vector{Phase::intent, Phase::failed}));
    // The journal keeps the error with its kind and its quoted text, not the bare text the mover
    // gave.
    EXPECT_EQ(latest(*engine, plan.items[0].id)->message, "system(\"koš\")");
}

TEST_F(Execution, AnItemFolderThatCannotBeMadeFailsWithItsReason) {
    // A translator may touch errno; the text must still name the failure of mkdir.
    setTranslator([](std::string_view czech) {
        // mkdir fails below because the folder exists (EEXIST). If errno were read after
        // translating, the text would speak of a missing entry instead.
        errno = ENOENT;
        return std::string(czech);
    });
    // A destructor clears the translator however the test ends, so later tests do not inherit it.
    struct Reset {
        ~Reset() { setTranslator({}); }
    } reset;
    auto engine = core();
    const std::string dmg = path("Downloads/instalace.dmg");
    const CleanupPlan plan = engine->prepare({request(dmg)});
    const std::string folder = engine->quarantineRoot() + "/" + plan.items[0].id.text();
    // Made after prepare, because the folder's name is the id the plan gave the item. The engine's
    // own mkdir then meets an existing entry.
    fs::create_directory(folder);
    const auto results = engine->execute(plan, false);

    const std::string text = "vytvoření karantény: položka s tím názvem už existuje";
    EXPECT_EQ(results[0].error, SafetyError::system(text));
    EXPECT_TRUE(exists(dmg));
    EXPECT_EQ(phases(*engine, plan.items[0].id), (std::vector{Phase::intent, Phase::failed}));
    const auto failed = latest(*engine, plan.items[0].id);
    EXPECT_EQ(failed->message, "system(\"" + text + "\")");
    EXPECT_EQ(failed->storedPath, folder + "/instalace.dmg") << "as in the intent record";
}

// The two refusals a user meets most: a folder sealed immutable refuses even
// root (EPERM), one the user may not write refuses them (EACCES). Both
// reasons read in the app's own Czech words, in the result and the journal.
TEST_F(Execution, AMoveTheSystemRefusesSaysWhyInCzech) {
    if (!test::runningAsRoot()) GTEST_SKIP() << "sealing a folder and dropping to another user need root";
    const std::string sealedItem = fixture->write("Library/Logs/Zamčené/immutable.log", "log");
    const std::string lockedItem = fixture->write("Downloads/Zamčená složka/smlouva.pdf", "app");
    // The whole sandbox becomes uid 65534's, as a home is its user's.
    ASSERT_EQ(::chown(fixture->root().c_str(), 65534, 65534), 0);
    for (const auto& entry : fs::recursive_directory_iterator(fixture->root()))
        ASSERT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0) << entry.path();
    // Read and search stay allowed, so prepare can still examine the file and plan it; without
    // write permission the folder will not let an entry be renamed out of it.
    fs::permissions(parentPath(lockedItem), fs::perms::owner_read | fs::perms::owner_exec);
    // Sealing comes after the change of owner, since an immutable folder would refuse that too.
    const test::ImmutableFlag sealed(parentPath(sealedItem));
    if (!sealed.isSet()) GTEST_SKIP() << "the temporary folder's file system keeps no immutable attribute";

    // The body answers by number: 0 when both reasons are right, 1 when prepare did not plan both
    // items, 2 when a text differs; the details go to stderr.
    const int status = test::runAsNobody([&] {
        auto engine = core();
        const CleanupPlan plan = engine->prepare({request(sealedItem), request(lockedItem)});
        if (plan.items.size() != 2) return 1;
        const auto results = engine->execute(plan, false);
        const std::vector<std::string> expected{"přesun: není dovoleno", "přesun: přístup odepřen"};
        int failures = 0;
        for (std::size_t i = 0; i < 2; ++i) {
            // The placeholders match no expected text, so a move that succeeded or a record
            // without a message counts as a failure and is printed.
            const std::string said = results[i].error ? results[i].error->explanation() : "(done)";
            const auto record = latest(*engine, plan.items[i].id);
            const std::string journalled = record && record->message ? *record->message : "(none)";
            if (said != expected[i] || journalled != "system(\"" + expected[i] + "\")") {
                std::fprintf(stderr, "%s: said \"%s\", journalled \"%s\"\n", results[i].path.c_str(), said.c_str(),
                             journalled.c_str());
                ++failures;
            }
        }
        return failures == 0 ? 0 : 2;
    });
    EXPECT_EQ(status, 0) << "each reason in Czech, as the user and the journal read it";
    EXPECT_TRUE(exists(sealedItem));
    EXPECT_TRUE(exists(lockedItem));
}

TEST_F(Execution, StopOnFailureSkipsTheRestOnlyWhileTheFailedItemStaysInPlace) {
    const std::string a = path("Downloads/film.crdownload");
    const std::string b = path("Downloads/instalace.dmg");
    const std::string c = path("Library/Logs/Example/app.log");

    // The Trash mover fails and leaves the item: the rest is skipped, unjournalled.
    auto failing = core(Mode::live, {}, std::make_shared<FailingTrash>());
    // Only the first item goes to the failing mover. The other two are bound for the quarantine
    // and could have moved, so what holds them back is the stop alone.
    const CleanupPlan first = failing->prepare({request(a, Destination::trash), request(b), request(c)});
    const auto stopped = failing->execute(first, true);
    EXPECT_TRUE(stopped[0].error);
    EXPECT_EQ(stopped[1].error, SafetyError::skipped());
    EXPECT_EQ(stopped[2].error, SafetyError::skipped());
    EXPECT_TRUE(phases(*failing, first.items[1].id).empty());
    EXPECT_TRUE(exists(b) && exists(c));

    // A replaced item fails but is gone from its planned identity: the plan goes on.
    auto engine = core();
    const CleanupPlan second = engine->prepare({request(a), request(b), request(c)});
    // Renaming over the path puts a different file under the same name. The planned identity is no
    // longer there, so execute refuses the item and the run is not stopped.
    fs::rename(fixture->write("Downloads/replacement", "replacement"), a);
    const auto goesOn = engine->execute(second, true);
    EXPECT_EQ(goesOn[0].error, SafetyError::changedSincePlan());
    EXPECT_TRUE(phases(*engine, second.items[0].id).empty()) << "the test comes before the intent record";
    EXPECT_FALSE(goesOn[1].error);
    EXPECT_FALSE(goesOn[2].error);
    EXPECT_TRUE(exists(a)) << "the replacement stays";
}

TEST_F(Execution, AnUnwritableJournalFailsEveryItemBeforeAnythingMoves) {
    auto engine = core();
    const std::string dmg = path("Downloads/instalace.dmg");
    const std::string log = path("Library/Logs/Example/app.log");
    const CleanupPlan plan = engine->prepare({request(dmg), request(log, Destination::trash)});
    // Removed only after prepare, so the plan is valid and execute is the first to miss the
    // journal. It must fail rather than start a new one.
    fs::remove(fixture->dataDir() + "/operations.jsonl");
    const auto results = engine->execute(plan, false);
    EXPECT_TRUE(results[0].error && results[0].error->kind() == SafetyError::Kind::system);
    EXPECT_TRUE(results[1].error && results[1].error->kind() == SafetyError::Kind::system);
    EXPECT_TRUE(exists(dmg) && exists(log));
    // Not even an item folder was made, since the intent record has to succeed before that step.
    EXPECT_TRUE(fs::is_empty(engine->quarantineRoot()));
}

TEST_F(Execution, ADuplicateMovesOnlyWhileItsProofHolds) {
    const std::string keep = fixture->write("Downloads/a.bin", "twin");
    const std::string copy = fixture->write("Downloads/b.bin", "twin");
    // Path and identity are those of the kept file and both files hold "twin", so the digest alone
    // breaks the proof. prepare still plans the item; the refusal comes from execute.
    const TwinProof proof{keep, fileInfo(keep)->identity,
                          "8fe5a8a2b8e1e51ff0ba6e2e34a0a2e9a8e87f9bc8d0c25e7d5f5e4f1b33c9c1"};  // not the content's
    auto engine = core();
    const CleanupPlan plan = engine->prepare({request(copy, Destination::quarantine, proof)});
    EXPECT_EQ(engine->execute(plan, false)[0].error, SafetyError::changedSincePlan());
    EXPECT_TRUE(exists(copy));
}

} // namespace
} // namespace velmora
