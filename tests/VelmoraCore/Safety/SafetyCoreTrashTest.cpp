#include "EngineSandbox.h"
#include "VelmoraCore/Safety/MountNamespace.h"
#include "VelmoraCore/Safety/UnmarkedMounts.h"

#include "Platform/DurableStep.h"
#include "Safety/JournalTexts.h"
#include "Safety/SafetyError.h"
#include "Support/ThrowawayTree.h"

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::EngineSandbox;

class TrashEmptying : public EngineSandbox {
protected:
    std::vector<std::string> names(const TrashPlan& plan) {
        std::vector<std::string> out;
        for (const TrashItem& item : plan.items) out.push_back(item.path.substr(fixture->trash().size() + 1));
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string inTrash(const std::string& name, std::string_view text = "x") {
        return fixture->write(".Trash/" + name, text);
    }
};

TEST_F(TrashEmptying, PlansOnlyTheUsersOwnUnprotectedEntries) {
    inTrash(".DS_Store");
    inTrash(".hidden");
    inTrash("folder/inside.txt", "inside");
    const std::string kept = inTrash("kept.txt");
    const std::string foreign = inTrash("foreign.txt");
    if (test::runningAsRoot()) {
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    }

    auto engine = core(Mode::live, {kept});
    const TrashPlan plan = engine->prepareEmptyTrash();
    std::vector<std::string> expected{".hidden", "folder"};
    if (!test::runningAsRoot()) expected.push_back("foreign.txt");  // cannot give it away without root
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(plan), expected);
    EXPECT_GT(plan.bytes(), 0);
}

TEST_F(TrashEmptying, DeletesEachEntryWithItsRecords) {
    inTrash(".DS_Store");
    inTrash("a.txt");
    inTrash("folder/deep/b.txt");
    fs::create_symlink(path("Documents"), fixture->trash() + "/link");
    auto engine = core();
    const TrashPlan plan = engine->prepareEmptyTrash();
    ASSERT_EQ(plan.items.size(), 3u);
    const auto results = engine->emptyTrash(plan);
    ASSERT_EQ(results.size(), 3u);
    for (const ItemResult& result : results) {
        EXPECT_FALSE(result.error) << result.path;
        EXPECT_EQ(phases(*engine, result.id), (std::vector{Phase::intent, Phase::emptied}));
        EXPECT_EQ(latest(*engine, result.id)->reason, std::string(journal::kEmptyTrashReason));
        EXPECT_FALSE(latest(*engine, result.id)->storedPath);
    }
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(fixture->trash())) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{".DS_Store"});
    EXPECT_TRUE(exists(path("Documents/smlouva.pdf"))) << "a link is deleted as the link";
    EXPECT_THROW((void)engine->emptyTrash(plan), SafetyError) << "once";
}

TEST_F(TrashEmptying, AnEntryReplacedSincePlanningIsNeitherJournalledNorDeleted) {
    const std::string entry = inTrash("a.txt", "old");
    auto engine = core();
    const TrashPlan plan = engine->prepareEmptyTrash();
    // The new entry exists before the old one goes, so it cannot reuse its inode.
    inTrash("a.txt.new", "new");
    fs::rename(entry + ".new", entry);
    const auto results = engine->emptyTrash(plan);
    EXPECT_EQ(results[0].error, SafetyError::changedSincePlan());
    EXPECT_TRUE(phases(*engine, results[0].id).empty());
    EXPECT_EQ(test::readWholeFile(entry), "new");
}

TEST_F(TrashEmptying, ATrashFolderTurnedIntoALinkStopsBeforeAnyDeletion) {
    inTrash("a.txt");
    auto engine = core();
    const TrashPlan plan = engine->prepareEmptyTrash();
    fs::rename(fixture->trash(), path("Elsewhere"));
    fs::create_directory_symlink(path("Elsewhere"), fixture->trash());
    try {
        (void)engine->emptyTrash(plan);
        ADD_FAILURE() << "must refuse";
    } catch (const SafetyError& error) {
        EXPECT_EQ(error, SafetyError::changedSincePlan());
    }
    EXPECT_TRUE(exists(path("Elsewhere/a.txt")));
    EXPECT_THROW((void)engine->emptyTrash(plan), SafetyError) << "the plan is used up";
}

// An entry is proven and then deleted. Whatever takes its name at an instant
// between the two that no check sees (the journal's intent just written, or
// just before the deletion's first step, the rename to the remains' name) is
// left alone under that name, and the entry is not recorded emptied while it
// stands. The unlink's own instant has rows of its own (UnlinkInstants).
enum class Taker { folder, link, file };  // a stranger's folder, a link to it, or the stranger's own file

struct NameTaken {
    const char* rule;
    const char* name; // the entry's name in the Trash, as the Trash names what it takes in
    bool folder;      // the entry: a folder, else a file
    bool ahead;       // the hook just before the remains' rename, else the one after the intent's append
    Taker taker;
};

void PrintTo(const NameTaken& c, std::ostream* os) { *os << c.rule; }

class NameTakenMidway : public TrashEmptying, public ::testing::WithParamInterface<NameTaken> {
protected:
    void TearDown() override {
        setDurableStepHook({});
        setDurableStepAheadHook({});
        TrashEmptying::TearDown();
    }
};

TEST_P(NameTakenMidway, LeavesTheStrangerAndDoesNotRecordTheEntryEmptied) {
    const NameTaken& c = GetParam();
    const std::string keep = fixture->write("Documents/Cizí/keep", "keep");
    fs::create_hard_link(keep, path("Documents/witness"));  // tells whether the stranger's file lost its name
    const std::string entry = c.folder ? fs::path(inTrash(std::string(c.name) + "/a.jpg")).parent_path().string()
                                       : inTrash(c.name);
    const FileIdentity identity = fileInfo(entry)->identity;
    auto engine = core();
    const TrashPlan plan = engine->prepareEmptyTrash();
    ASSERT_EQ(plan.items.size(), 1u);

    std::optional<FileIdentity> taken;
    const auto swap = [&] {
        if (taken || !fileInfo(entry)) return;
        fs::rename(entry, fixture->trash() + "/aside");
        switch (c.taker) {
        case Taker::folder: fs::rename(path("Documents/Cizí"), entry); break;
        case Taker::link: fs::create_directory_symlink(path("Documents/Cizí"), entry); break;
        case Taker::file: fs::rename(keep, entry); break;
        }
        taken = fileInfo(entry)->identity;
    };
    if (c.ahead)
        setDurableStepAheadHook(swap);
    else
        setDurableStepHook(swap);
    const auto results = engine->emptyTrash(plan);
    setDurableStepAheadHook({});
    setDurableStepHook({});

    ASSERT_TRUE(taken);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].error, SafetyError::changedSincePlan());
    EXPECT_EQ(fileInfo(path("Documents/witness"))->links, 2) << "the stranger's file is kept";
    EXPECT_EQ(test::readWholeFile(path("Documents/witness")), "keep");
    const auto stands = fileInfo(entry);
    EXPECT_TRUE(stands && stands->identity == *taken) << "what took the name stands under it";
    ASSERT_TRUE(fileInfo(fixture->trash() + "/aside"));
    EXPECT_EQ(fileInfo(fixture->trash() + "/aside")->identity, identity) << "the entry still stands";
    EXPECT_NE(latest(*engine, results[0].id)->phase, Phase::emptied) << "never recorded emptied while it stands";
}

INSTANTIATE_TEST_SUITE_P(
    Instants, NameTakenMidway,
    ::testing::Values(NameTaken{"aFolderAtAFilesNameAfterTheIntent", "a.txt", false, false, Taker::folder},
                      NameTaken{"aFileAtAFilesNameAfterTheIntent", "a.txt", false, false, Taker::file},
                      NameTaken{"aLinkAtAFoldersNameAfterTheIntent", "Fotky", true, false, Taker::link},
                      NameTaken{"aFolderAtAFoldersNameAfterTheIntent", "Dovolená 2024 2", true, false, Taker::folder},
                      NameTaken{"aLinkAtAFilesNameJustBeforeItsRemainsRename", ".zpráva 2.txt", false, true, Taker::link},
                      NameTaken{"aFileAtAFilesNameJustBeforeItsRemainsRename", ".zpráva 2.txt", false, true, Taker::file},
                      NameTaken{"aFolderAtAFilesNameJustBeforeItsRemainsRename", "a.txt", false, true, Taker::folder},
                      NameTaken{"aFolderAtAFoldersNameJustBeforeItsRemainsRename", "Fotky", true, true, Taker::folder},
                      NameTaken{"aFileAtAFoldersNameJustBeforeItsRemainsRename", "Fotky", true, true, Taker::file}),
    [](const auto& info) { return std::string(info.param.rule); });

// A file system that forgets an inode once its last name is gone (FUSE: bindfs
// here, over a folder of the sandbox, in a mount namespace of the test's own)
// no longer knows the held entry after its unlink: that is the entry gone,
// not a failure.
TEST_F(TrashEmptying, OnAFileSystemThatForgetsUnlinkedInodesEveryEntryIsEmptied) {
    if (!test::runningAsRoot()) GTEST_SKIP() << "mounting needs root";
    if (!test::bindfsAvailable()) GTEST_SKIP() << "this machine gives root no /dev/fuse or has no bindfs";
    const std::string backing = path("Trash on FUSE");
    fs::create_directories(backing + "/Fotky");
    std::ofstream(backing + "/a.txt") << "a";
    std::ofstream(backing + "/.zpráva 2.txt") << "zpráva";
    std::ofstream(backing + "/Fotky/a.jpg") << "jpg";
    fs::create_symlink(path("Documents"), backing + "/odkaz");
    const std::string trash = fixture->trash();

    const auto answer = test::inMountNamespace([&]() -> std::string {
        if (const std::string failure = test::mountBindfs(backing, trash); !failure.empty()) return failure;
        std::string out;
        {
            auto engine = core();
            const TrashPlan plan = engine->prepareEmptyTrash();
            out += std::to_string(plan.items.size()) + " planned";
            for (const ItemResult& result : engine->emptyTrash(plan)) {
                if (result.error) out += "; " + result.path + ": " + result.error->technicalDescription();
                const auto record = latest(*engine, result.id);
                if (!record || record->phase != Phase::emptied)
                    out += "; " + result.path + " recorded " + (record ? std::string(rawValue(record->phase)) : "");
            }
        }
        test::unmountFuse(trash);
        return out;
    });
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, "4 planned");
    EXPECT_TRUE(fs::is_empty(backing)) << "every entry went";
    EXPECT_TRUE(exists(path("Documents/smlouva.pdf"))) << "a link is deleted as the link";
}

// A plain user cannot empty a read-only folder inside an entry: its deletion
// fails part way, "přístup odepřen", and the entry, partly emptied, stands
// under its own name again, where its failed record says it stayed.
TEST_F(TrashEmptying, AnEntryWhoseDeletionIsRefusedPartWayStandsUnderItsOwnName) {
    if (!test::runningAsRoot()) GTEST_SKIP() << "dropping to another user needs root";
    const std::string entry = fs::path(inTrash("Projekt/jen ke čtení/smlouva.pdf")).parent_path().parent_path();
    inTrash("Projekt/poznámky.txt");
    const FileIdentity identity = fileInfo(entry)->identity;
    // The whole sandbox becomes uid 65534's, as a home is its user's.
    ASSERT_EQ(::chown(fixture->root().c_str(), 65534, 65534), 0);
    for (const auto& inside : fs::recursive_directory_iterator(fixture->root()))
        ASSERT_EQ(::lchown(inside.path().c_str(), 65534, 65534), 0) << inside.path();
    fs::permissions(entry + "/jen ke čtení", fs::perms::owner_read | fs::perms::owner_exec);

    const int status = test::runAsNobody([&] {
        auto engine = core();
        const auto results = engine->emptyTrash(engine->prepareEmptyTrash());
        if (results.size() != 1 || !results[0].error) return 1;
        const auto record = latest(*engine, results[0].id);
        return results[0].error->explanation() == "Mazání " + entry + ": přístup odepřen" && record &&
                       record->phase == Phase::failed
                   ? 0
                   : 2;
    });
    EXPECT_EQ(status, 0) << "the deletion fails, in Czech, and is recorded failed";
    const auto back = fileInfo(entry);
    EXPECT_TRUE(back && back->identity == identity) << "the entry stands under its own name";
    EXPECT_TRUE(exists(entry + "/jen ke čtení/smlouva.pdf"));
    for (const auto& left : fs::directory_iterator(fixture->trash()))
        EXPECT_FALSE(left.path().filename().string().starts_with(".purging-")) << left.path();
    std::error_code ignored;  // so the sandbox goes, wherever the folder stands
    fs::permissions(entry + "/jen ke čtení", fs::perms::owner_all, ignored);
}

TEST_F(TrashEmptying, ReconcileSettlesEveryKindOfOpenOperation) {
    auto engine = core();
    const std::string dmg = path("Downloads/instalace.dmg");
    const std::string film = path("Downloads/film.crdownload");
    const std::string log = path("Library/Logs/Example/app.log");
    const std::string kept = inTrash("kept.txt");
    const std::string gone = inTrash("gone.txt");
    OperationLog journalFile(fixture->dataDir() + "/operations.jsonl");
    const auto intent = [&](const std::string& original, Destination destination, std::optional<std::string> stored,
                            std::string_view reason, Uuid id = Uuid::random()) {
        LogRecord record{id, clockNow, Phase::intent, destination, original, std::move(stored),
                         fileInfo(original)->identity, 1, std::string(reason), std::nullopt, std::nullopt, std::nullopt};
        journalFile.append(record);
        return record.id;
    };
    // A quarantine move interrupted after the rename.
    const Uuid moved = Uuid::random();
    const std::string folder = engine->quarantineRoot() + "/" + moved.text();
    intent(dmg, Destination::quarantine, folder + "/instalace.dmg", "test", moved);
    fs::create_directory(folder);
    fs::rename(dmg, folder + "/instalace.dmg");
    // A Trash move interrupted after the mover renamed the item under its own name.
    const Uuid trashed = intent(film, Destination::trash, std::nullopt, "test");
    fs::rename(film, fixture->trash() + "/chosen name");
    // A move interrupted before anything moved.
    const Uuid unmoved = intent(log, Destination::quarantine, engine->quarantineRoot() + "/X/app.log", "test");
    // Two emptyings: one deleted, one not.
    const Uuid emptied = intent(gone, Destination::trash, std::nullopt, journal::kEmptyTrashReason);
    fs::remove(gone);
    const Uuid notEmptied = intent(kept, Destination::trash, std::nullopt, journal::kEmptyTrashReason);

    clockNow += std::chrono::seconds(60);
    engine->reconcile();
    const auto settled = [&](const Uuid& id) { return *latest(*engine, id); };
    EXPECT_EQ(settled(moved).phase, Phase::done);
    EXPECT_EQ(settled(trashed).phase, Phase::done);
    EXPECT_EQ(settled(trashed).storedPath, fixture->trash() + "/chosen name");
    EXPECT_EQ(settled(unmoved).phase, Phase::failed);
    EXPECT_EQ(settled(unmoved).message, std::string(journal::kNotMoved));
    EXPECT_EQ(settled(emptied).phase, Phase::emptied);
    EXPECT_EQ(settled(notEmptied).phase, Phase::failed);
    for (const Uuid& id : {moved, trashed, emptied, notEmptied}) {
        EXPECT_EQ(settled(id).message, std::string(journal::kSettled));
        EXPECT_EQ(settled(id).date, clockNow);
    }

    const auto before = engine->log().records().size();
    engine->reconcile();
    EXPECT_EQ(engine->log().records().size(), before) << "nothing left to settle";
    engine->restore(moved);
    EXPECT_EQ(test::readWholeFile(dmg), "dmg") << "a settled move is restorable";
}

} // namespace
} // namespace velmora
