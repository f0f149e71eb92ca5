#include "EngineSandbox.h"

#include "Platform/DurableStep.h"
#include "Safety/FolderTrash.h"
#include "Safety/JournalTexts.h"
#include "Safety/PurgeRemains.h"
#include "Safety/SafetyError.h"
#include "Safety/SystemTrash.h"
#include "Support/PathText.h"
#include "Support/ThrowawayTree.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::EngineSandbox;

// Every entry below the sandbox with what identifies it, to prove nothing outside the plan moved.
std::vector<std::pair<std::string, FileIdentity>> snapshot(const std::string& root, const std::string& except) {
    std::vector<std::pair<std::string, FileIdentity>> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string p = it->path();
        if (p.starts_with(except)) continue;  // the engine's own journal and quarantine
        out.emplace_back(p, fileInfo(p)->identity);
    }
    std::sort(out.begin(), out.end());
    return out;
}

class Swaps : public EngineSandbox {
protected:
    void TearDown() override {
        setDurableStepHook({});
        setDurableStepAheadHook({});
        EngineSandbox::TearDown();
    }
};

struct Swap {
    const char* rule;
    // Changes the tree; answers nothing.
    void (*apply)(const Fixture&, const std::string& item, const std::string& folder);
};

// The planned item is "Downloads/Batch/report.pdf"; "Documents/Batch" holds a twin of that folder.
const Swap kSwaps[] = {
    {"the item replaced by another file",
     [](const Fixture&, const std::string& item, const std::string&) {
         std::ofstream(item + ".new") << "other";
         fs::rename(item + ".new", item);
     }},
    {"the item replaced by a symbolic link",
     [](const Fixture& t, const std::string& item, const std::string&) {
         // Made before the item goes, so it cannot take over the item's inode.
         fs::create_symlink(t.path("Documents/Batch/report.pdf"), item + ".link");
         fs::rename(item + ".link", item);
     }},
    {"the parent folder replaced by a symbolic link to a twin folder",
     [](const Fixture& t, const std::string&, const std::string& folder) {
         fs::rename(folder, t.path("Downloads/Moved"));
         fs::create_directory_symlink(t.path("Documents/Batch"), folder);
     }},
    {"the parent folder replaced by a link to where the item went",
     [](const Fixture& t, const std::string&, const std::string& folder) {
         fs::rename(folder, t.path("Downloads/Moved"));
         fs::create_directory_symlink(t.path("Downloads/Moved"), folder);
     }},
};

TEST_F(Swaps, BetweenPlanAndExecuteEachItemFailsAndNothingOutsideThePlanMoves) {
    for (const Destination destination : {Destination::quarantine, Destination::trash}) {
        for (const Swap& swap : kSwaps) {
            fixture.emplace();
            const std::string item = fixture->write("Downloads/Batch/report.pdf", "planned");
            fixture->write("Documents/Batch/report.pdf", "protected twin");
            auto engine = core();
            const CleanupPlan plan = engine->prepare({request(item, destination)});
            ASSERT_EQ(plan.items.size(), 1u);

            swap.apply(*fixture, item, fixture->path("Downloads/Batch"));
            const auto before = snapshot(fixture->root(), fixture->dataDir());
            const auto results = engine->execute(plan, false);

            ASSERT_TRUE(results[0].error) << swap.rule;
            const auto kind = results[0].error->kind();
            EXPECT_TRUE(kind == SafetyError::Kind::changedSincePlan || kind == SafetyError::Kind::refused)
                << swap.rule << ": " << results[0].error->technicalDescription();
            EXPECT_EQ(snapshot(fixture->root(), fixture->dataDir()), before) << swap.rule;
            EXPECT_TRUE(fs::is_empty(engine->quarantineRoot())) << swap.rule;
            EXPECT_EQ(test::readWholeFile(fixture->path("Documents/Batch/report.pdf")), "protected twin");
        }
    }
}

TEST_F(Swaps, AParentSwappedAfterTheCheckIsCaughtByTheNoFollowMove) {
    // The intent append is the last step before the move: swap the parent there.
    for (const Destination destination : {Destination::quarantine, Destination::trash}) {
        for (const Swap& swap : {kSwaps[2], kSwaps[3]}) {
            fixture.emplace();
            const std::string item = fixture->write("Downloads/Batch/report.pdf", "planned");
            fixture->write("Documents/Batch/report.pdf", "protected twin");
            auto engine = core();
            const CleanupPlan plan = engine->prepare({request(item, destination)});
            bool swapped = false;
            setDurableStepHook([&] {
                if (std::exchange(swapped, true)) return;
                swap.apply(*fixture, item, fixture->path("Downloads/Batch"));
            });
            const auto results = engine->execute(plan, false);
            setDurableStepHook({});

            // The no-follow open of the swapped folder fails, or its kernel path differs.
            ASSERT_TRUE(results[0].error) << swap.rule;
            EXPECT_TRUE(results[0].error == SafetyError::changedSincePlan() ||
                        results[0].error->kind() == SafetyError::Kind::system)
                << swap.rule << ": " << results[0].error->technicalDescription();
            EXPECT_EQ(phases(*engine, plan.items[0].id), (std::vector{Phase::intent, Phase::failed})) << swap.rule;
            EXPECT_TRUE(fs::is_empty(engine->quarantineRoot())) << swap.rule << ": the item folder is removed again";
            EXPECT_TRUE(fs::is_empty(fixture->trash())) << swap.rule;
            EXPECT_EQ(test::readWholeFile(fixture->path("Downloads/Moved/report.pdf")), "planned");
            EXPECT_EQ(test::readWholeFile(fixture->path("Documents/Batch/report.pdf")), "protected twin");
        }
    }
}

TEST_F(Swaps, AFolderHigherUpSwappedAfterTheCheckShowsInTheKernelsPath) {
    for (const Destination destination : {Destination::quarantine, Destination::trash}) {
        fixture.emplace();
        const std::string item = fixture->write("Downloads/Outer/Batch/report.pdf", "planned");
        fixture->write("Documents/Batch/report.pdf", "protected twin");
        auto engine = core();
        const CleanupPlan plan = engine->prepare({request(item, destination)});
        bool swapped = false;
        setDurableStepHook([&] {
            if (std::exchange(swapped, true)) return;
            // The item's own folder is still a folder; the one above it is now a link.
            fs::rename(path("Downloads/Outer"), path("Downloads/Moved"));
            fs::create_directory_symlink(path("Downloads/Moved"), path("Downloads/Outer"));
        });
        const auto results = engine->execute(plan, false);
        setDurableStepHook({});

        EXPECT_EQ(results[0].error, SafetyError::changedSincePlan());
        EXPECT_EQ(phases(*engine, plan.items[0].id), (std::vector{Phase::intent, Phase::failed}));
        EXPECT_EQ(test::readWholeFile(path("Downloads/Moved/Batch/report.pdf")), "planned");
        EXPECT_TRUE(fs::is_empty(engine->quarantineRoot()));
        EXPECT_TRUE(fs::is_empty(fixture->trash()));
    }
}

TEST_F(Swaps, AnItemSwappedBetweenTheLastCheckAndTheRenameIsPutBack) {
    for (const Destination destination : {Destination::quarantine, Destination::trash}) {
        fixture.emplace();
        const std::string item = fixture->write("Downloads/Batch/report.pdf", "planned");
        auto engine = core();
        const CleanupPlan plan = engine->prepare({request(item, destination)});
        ASSERT_EQ(plan.items.size(), 1u);
        // The instant after the mover's own identity check, just before the rename.
        bool swapped = false;
        setDurableStepAheadHook([&] {
            if (std::exchange(swapped, true)) return;
            fs::rename(item, path("Downloads/Batch/aside.pdf"));
            std::ofstream(item) << "impostor";
        });
        const auto results = engine->execute(plan, false);
        setDurableStepAheadHook({});

        ASSERT_EQ(results.size(), 1u);
        EXPECT_TRUE(swapped);
        EXPECT_EQ(results[0].error, SafetyError::changedSincePlan());
        EXPECT_EQ(phases(*engine, plan.items[0].id), (std::vector{Phase::intent, Phase::failed}))
            << "no record names the impostor as the planned item";
        EXPECT_EQ(test::readWholeFile(item), "impostor") << "put back where it stood";
        EXPECT_EQ(fileInfo(path("Downloads/Batch/aside.pdf"))->identity, plan.items[0].approved.identity);
        EXPECT_TRUE(fs::is_empty(engine->quarantineRoot()));
        EXPECT_TRUE(fs::is_empty(fixture->trash()));
    }
}

// An impostor swapped in at the last instant whose way back is blocked by a
// third entry made meanwhile: it stays in the engine's keeping, and a record
// must name it there, or its space is lost with nothing to show for it.
struct StrandCase {
    const char* place;
    Destination destination;
    std::shared_ptr<const Trashing> (*trasher)(const Fixture&);
};

void PrintTo(const StrandCase& c, std::ostream* os) { *os << c.place; }

class StrandedImpostor : public Swaps, public ::testing::WithParamInterface<StrandCase> {};

TEST_P(StrandedImpostor, IsRecordedWhereItStaysAndCanBeRestored) {
    const std::string item = fixture->write("Downloads/Batch/report.pdf", "planned");
    auto engine = core(Mode::live, {}, GetParam().trasher(*fixture));
    const CleanupPlan plan = engine->prepare({request(item, GetParam().destination)});
    ASSERT_EQ(plan.items.size(), 1u);
    // The first rename is the move, the second the impostor's way back.
    int renames = 0;
    setDurableStepAheadHook([&] {
        if (++renames == 1) {
            fs::rename(item, path("Downloads/Batch/aside.pdf"));
            std::ofstream(item) << "impostor";
        } else {
            std::ofstream(item) << "third";
        }
    });
    const auto results = engine->execute(plan, false);
    setDurableStepAheadHook({});

    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].error, SafetyError::changedSincePlan()) << "the planned item did not move";
    EXPECT_EQ(renames, 2) << "the move and the attempt to put the impostor back";
    EXPECT_EQ(test::readWholeFile(item), "third");
    EXPECT_EQ(fileInfo(path("Downloads/Batch/aside.pdf"))->identity, plan.items[0].approved.identity);

    const auto record = latest(*engine, plan.items[0].id);
    ASSERT_TRUE(record && record->storedPath);
    EXPECT_EQ(record->phase, Phase::done);
    EXPECT_EQ(record->message, std::string(journal::kStranded));
    EXPECT_EQ(test::readWholeFile(*record->storedPath), "impostor") << "the record names what stayed";
    EXPECT_EQ(fileInfo(*record->storedPath)->identity, record->identity);

    fs::remove(item);
    engine->restore(plan.items[0].id);
    EXPECT_EQ(test::readWholeFile(item), "impostor") << "restored like any stored item";
    EXPECT_TRUE(fs::is_empty(engine->quarantineRoot()));
    EXPECT_TRUE(fs::is_empty(fixture->trash()));
}

TEST_F(Swaps, ReconcileNamesAnImpostorAnInterruptionLeftInTheQuarantine) {
    const std::string item = fixture->write("Downloads/report.pdf", "planned");
    auto engine = core();
    const Uuid id = Uuid::random();
    const std::string folder = engine->quarantineRoot() + "/" + id.text();
    const LogRecord intent{id,   clockNow, Phase::intent, Destination::quarantine, item, folder + "/report.pdf",
                           fileInfo(item)->identity, 7,  "test",        std::nullopt, std::nullopt, std::nullopt};
    OperationLog(engine->log().path()).append(intent);
    // Interrupted after the impostor had arrived and its way back had failed.
    fs::create_directory(folder);
    std::ofstream(folder + "/report.pdf") << "impostor";

    engine->reconcile();
    const auto record = latest(*engine, id);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->phase, Phase::done);
    EXPECT_EQ(record->message, std::string(journal::kStranded));
    EXPECT_EQ(record->identity, fileInfo(folder + "/report.pdf")->identity);
    engine->purge(id);
    EXPECT_TRUE(fs::is_empty(engine->quarantineRoot())) << "the impostor can be deleted like any stored item";
    EXPECT_EQ(test::readWholeFile(item), "planned");
}

// A purge proves its stored item and then deletes it. Whatever is swapped in
// for the item at an instant between the two that no check sees is left
// alone, under its name, and the purge is recorded only once the proven
// item is gone.
enum class PurgeHook { ahead, taken };
// What takes the name: a stranger's folder, a link to it, or the stranger's own file.
enum class Arrival { folder, link, file };

struct PurgeSwap {
    const char* rule;
    bool folder;        // the stored item: a folder, else a file
    PurgeHook hook;     // the hook before a rename or removal, or the one after a durable step
    int call;           // its n-th call in the purge
    bool atRemains;     // the name swapped: the remains' name, else the stored name
    Arrival arrival;
    bool putBack;       // what arrived under the remains' name goes back under the stored name
};

void PrintTo(const PurgeSwap& c, std::ostream* os) { *os << c.rule; }

class PurgeSwaps : public Swaps, public ::testing::WithParamInterface<PurgeSwap> {};

TEST_P(PurgeSwaps, NeitherDeleteTheStrangerNorRecordTheItemPurged) {
    const PurgeSwap& c = GetParam();
    for (const Destination destination : {Destination::quarantine, Destination::trash}) {
        for (const bool asList : {false, true}) {
            fixture.emplace();
            const std::string how = std::string(rawValue(destination)) + (asList ? ", as a list" : ", alone");
            const std::string keep = fixture->write("Documents/Cizí/keep", "keep");
            fs::create_hard_link(keep, path("Documents/witness"));  // tells whether the stranger's file lost its name
            auto engine = core();
            const std::string original = path(c.folder ? "Library/Caches/com.example.app" : "Downloads/instalace.dmg");
            const CleanupPlan plan = engine->prepare({request(original, destination)});
            ASSERT_EQ(plan.items.size(), 1u) << how;
            ASSERT_FALSE(engine->execute(plan, false).at(0).error) << how;
            const Uuid id = plan.items[0].id;
            const LogRecord record = *latest(*engine, id);
            const std::string holder = parentPath(*record.storedPath);
            const std::string name = c.atRemains ? holder + "/" + purgeRemainsName(id) : *record.storedPath;

            int calls = 0;
            std::optional<FileIdentity> arrived;
            const auto swap = [&] {
                if (++calls != c.call || !fileInfo(name)) return;
                fs::rename(name, holder + "/aside");
                switch (c.arrival) {
                case Arrival::folder: fs::rename(path("Documents/Cizí"), name); break;
                case Arrival::link: fs::create_directory_symlink(path("Documents/Cizí"), name); break;
                case Arrival::file: fs::rename(keep, name); break;
                }
                arrived = fileInfo(name)->identity;
            };
            if (c.hook == PurgeHook::ahead)
                setDurableStepAheadHook(swap);
            else
                setDurableStepHook(swap);
            bool failed = false;
            if (asList) {
                failed = engine->purge(std::vector{id}) == 1;
            } else {
                try {
                    engine->purge(id);
                } catch (const std::exception&) {
                    failed = true;
                }
            }
            setDurableStepAheadHook({});
            setDurableStepHook({});

            ASSERT_TRUE(arrived) << how;
            EXPECT_TRUE(failed) << how;
            EXPECT_EQ(fileInfo(path("Documents/witness"))->links, 2) << how << ": the stranger's file is kept";
            EXPECT_EQ(test::readWholeFile(path("Documents/witness")), "keep") << how;
            const std::string standsAt = c.putBack ? *record.storedPath : name;
            const auto stands = fileInfo(standsAt);
            EXPECT_TRUE(stands && stands->identity == *arrived) << how << ": what arrived stands under its name";
            ASSERT_TRUE(fileInfo(holder + "/aside")) << how;
            EXPECT_EQ(fileInfo(holder + "/aside")->identity, record.identity) << how << ": the item still stands";
            EXPECT_EQ(latest(*engine, id)->phase, Phase::done) << how << ": never recorded purged while it stands";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Instants, PurgeSwaps,
    ::testing::Values(
        PurgeSwap{"aFolderAtTheStoredNameJustBeforeTheRemainsRename", true, PurgeHook::ahead, 1, false,
                  Arrival::folder, false},
        PurgeSwap{"aLinkAtTheStoredNameJustBeforeTheRemainsRename", true, PurgeHook::ahead, 1, false, Arrival::link,
                  false},
        PurgeSwap{"aFileAtTheStoredNameJustBeforeTheRemainsRename", true, PurgeHook::ahead, 1, false, Arrival::file,
                  false},
        // The began record is the first durable step, the rename the second.
        PurgeSwap{"aLinkAtTheRemainsNameJustAfterTheRename", true, PurgeHook::taken, 2, true, Arrival::link, true},
        PurgeSwap{"aLinkAtTheRemainsNameJustBeforeTheirLastRemoval", true, PurgeHook::ahead, 2, true, Arrival::link,
                  false},
        PurgeSwap{"aLinkAtTheFilesNameJustBeforeItsRemainsRename", false, PurgeHook::ahead, 1, false, Arrival::link, false},
        PurgeSwap{"aFolderAtTheFilesNameJustBeforeItsRemainsRename", false, PurgeHook::ahead, 1, false, Arrival::folder,
                  false},
        PurgeSwap{"aFileAtTheFilesNameJustBeforeItsRemainsRename", false, PurgeHook::ahead, 1, false, Arrival::file, false},
        PurgeSwap{"aFileAtTheFilesNameJustAfterTheBeganRecord", false, PurgeHook::taken, 1, false, Arrival::file,
                  false},
        PurgeSwap{"aFileAtTheFilesRemainsNameJustAfterTheRename", false, PurgeHook::taken, 2, true, Arrival::file,
                  true}),
    [](const auto& info) { return std::string(info.param.rule); });

// A file's deletion renames it to its remains' name, proves it arrived there
// and only then unlinks that name. At the unlink's own instant, after every
// check, the file is taken away from the remains' name, with nothing or a
// stranger's file in its place: the unlink then misses the file, or takes
// the stranger's name, and the file, still standing, is never recorded
// purged or emptied. Only that the held file lost a name, not the unlink's
// answer, says the file went.
enum class DeletionRoad { purgeFromQuarantine, purgeFromTrash, emptyingTheTrash };

struct UnlinkInstant {
    const char* rule;
    DeletionRoad deletion;
    bool stranger;  // a stranger's file takes the remains' name, else nothing does
};

void PrintTo(const UnlinkInstant& c, std::ostream* os) { *os << c.rule; }

class UnlinkInstants : public Swaps, public ::testing::WithParamInterface<UnlinkInstant> {};

TEST_P(UnlinkInstants, TheFileTakenFromItsRemainsNameIsNeverRecordedGone) {
    const UnlinkInstant& c = GetParam();
    auto engine = core();
    const std::string trashed = fixture->write(".Trash/zpráva.txt", "trashed");
    std::string holder = fixture->trash();
    std::optional<Uuid> purged;
    TrashPlan trashPlan;
    if (c.deletion == DeletionRoad::emptyingTheTrash) {
        trashPlan = engine->prepareEmptyTrash();
        ASSERT_EQ(trashPlan.items.size(), 1u);
    } else {
        fs::remove(trashed);
        const Destination destination =
            c.deletion == DeletionRoad::purgeFromQuarantine ? Destination::quarantine : Destination::trash;
        const CleanupPlan plan = engine->prepare({request(path("Downloads/instalace.dmg"), destination)});
        ASSERT_EQ(plan.items.size(), 1u);
        ASSERT_FALSE(engine->execute(plan, false).at(0).error);
        purged = plan.items[0].id;
        holder = parentPath(*latest(*engine, *purged)->storedPath);
    }
    const std::string item = c.deletion == DeletionRoad::emptyingTheTrash ? trashed : *latest(*engine, *purged)->storedPath;
    const FileIdentity identity = fileInfo(item)->identity;

    // The first call precedes the remains' rename, the second the unlink.
    int calls = 0;
    bool taken = false;
    setDurableStepAheadHook([&] {
        if (++calls != 2) return;
        for (const auto& entry : fs::directory_iterator(holder)) {
            if (!entry.path().filename().string().starts_with(".purging-")) continue;
            fs::rename(entry.path(), holder + "/aside");
            if (c.stranger) std::ofstream(entry.path()) << "stranger";
            taken = true;
        }
    });
    bool failed = false;
    Uuid id;
    if (purged) {
        id = *purged;
        try {
            engine->purge(id);
        } catch (const std::exception&) {
            failed = true;
        }
    } else {
        const auto results = engine->emptyTrash(trashPlan);
        ASSERT_EQ(results.size(), 1u);
        failed = results[0].error.has_value();
        id = results[0].id;
    }
    setDurableStepAheadHook({});

    ASSERT_TRUE(taken) << "the remains' name was reached";
    EXPECT_TRUE(failed) << "an error, never success";
    const auto aside = fileInfo(holder + "/aside");
    EXPECT_TRUE(aside && aside->identity == identity) << "the file still stands";
    const Phase phase = latest(*engine, id)->phase;
    EXPECT_NE(phase, Phase::purged);
    EXPECT_NE(phase, Phase::emptied);
}

INSTANTIATE_TEST_SUITE_P(
    Instants, UnlinkInstants,
    ::testing::Values(UnlinkInstant{"purgeFromQuarantine_nothingInItsPlace", DeletionRoad::purgeFromQuarantine, false},
                      UnlinkInstant{"purgeFromQuarantine_aStrangerInItsPlace", DeletionRoad::purgeFromQuarantine, true},
                      UnlinkInstant{"purgeFromTrash_nothingInItsPlace", DeletionRoad::purgeFromTrash, false},
                      UnlinkInstant{"purgeFromTrash_aStrangerInItsPlace", DeletionRoad::purgeFromTrash, true},
                      UnlinkInstant{"emptyingTheTrash_nothingInItsPlace", DeletionRoad::emptyingTheTrash, false},
                      UnlinkInstant{"emptyingTheTrash_aStrangerInItsPlace", DeletionRoad::emptyingTheTrash, true}),
    [](const auto& info) { return std::string(info.param.rule); });

INSTANTIATE_TEST_SUITE_P(
    Places, StrandedImpostor,
    ::testing::Values(StrandCase{"quarantine", Destination::quarantine,
                                 [](const Fixture&) -> std::shared_ptr<const Trashing> { return nullptr; }},
                      StrandCase{"userTrash", Destination::trash,
                                 [](const Fixture& f) -> std::shared_ptr<const Trashing> {
                                     return std::make_shared<SystemTrash>(f.trash());
                                 }},
                      StrandCase{"folderTrash", Destination::trash,
                                 [](const Fixture& f) -> std::shared_ptr<const Trashing> {
                                     return std::make_shared<FolderTrash>(f.trash());
                                 }}),
    [](const auto& info) { return std::string(info.param.place); });

} // namespace
} // namespace velmora
