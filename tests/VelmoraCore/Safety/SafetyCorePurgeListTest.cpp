// Purging a list of operations ("Smazat vše trvale…" in History): each id acts on
// its own current record, whatever came before it in the list.
#include "EngineSandbox.h"

#include "VelmoraCore/Safety/Newcomer.h"

#include "Platform/DurableStep.h"
#include "Safety/JournalTexts.h"
#include "Safety/SafetyError.h"
#include "Support/ThrowawayTree.h"

#include <filesystem>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::EngineSandbox;

class PurgeList : public EngineSandbox {};

TEST_F(PurgeList, EachIdActsOnItsCurrentRecordEvenWhenRepeated) {
    const std::string cache = path("Library/Caches/com.example.app");
    const std::string dmg = path("Downloads/instalace.dmg");
    const std::string log = path("Library/Logs/Example/app.log");
    const std::string kept = fixture->write("Downloads/kept.txt", "kept");
    auto engine = core(Mode::live, {path("Downloads/kept copy.txt")});
    const CleanupPlan plan = engine->prepare({request(cache), request(dmg, Destination::trash), request(log),
                                              request(kept, Destination::trash)});
    std::vector<Uuid> ids;
    for (const ItemResult& result : engine->execute(plan, false)) ids.push_back(result.id);
    ASSERT_EQ(ids.size(), 4u);
    engine->restore(ids[2]);
    // The never-delete entry has the trashed file's identity: its purge is refused.
    fs::create_hard_link(*latest(*engine, ids[3])->storedPath, path("Downloads/kept copy.txt"));

    const int failures = engine->purge(std::vector<Uuid>{ids[0], ids[2], ids[1], ids[0], ids[3], Uuid::random()});

    EXPECT_EQ(failures, 4) << "restored, purged already, protected, unknown";
    EXPECT_EQ(phases(*engine, ids[0]), (std::vector{Phase::intent, Phase::done, Phase::done, Phase::purged}))
        << "the repeated id is purged once";
    EXPECT_EQ(latest(*engine, ids[1])->phase, Phase::purged);
    EXPECT_EQ(latest(*engine, ids[2])->phase, Phase::restored);
    EXPECT_TRUE(exists(log)) << "a restored item stays where it was put back";
    EXPECT_EQ(latest(*engine, ids[3])->phase, Phase::done);
    EXPECT_TRUE(exists(*latest(*engine, ids[3])->storedPath));
}

// The list proves every stored item before it journals their purges, and
// reads each again just before deleting it: a stranger given the item's
// name and freed inode in between (here while the purges are journalled)
// is no more the item than one that came before the proof.
TEST_F(PurgeList, ANewcomerWithTheItemsInodeArrivingAfterTheProofStays) {
    for (const Destination destination : {Destination::quarantine, Destination::trash}) {
        fixture.emplace();
        const std::string where = destination == Destination::quarantine ? "quarantine" : "trash";
        const std::string first = fixture->write("Downloads/první.txt", "first");
        const std::string second = fixture->write("Downloads/druhý.txt", "second");
        const std::string third = fixture->write("Downloads/třetí.txt", "third");
        auto engine = core();
        const CleanupPlan plan =
            engine->prepare({request(first, destination), request(second, destination), request(third, destination)});
        std::vector<Uuid> ids;
        for (const ItemResult& result : engine->execute(plan, false)) ids.push_back(result.id);
        ASSERT_EQ(ids.size(), 3u) << where;
        const std::string stored = *latest(*engine, ids[1])->storedPath;
        const FileIdentity identity = fileInfo(stored)->identity;

        bool planted = false;
        bool tried = false;
        setDurableStepHook([&] {
            if (std::exchange(tried, true)) return;
            planted = test::replaceWithNewcomer(stored, path("Downloads"), Date{}, "a stranger");
            // The newcomer carries the recorded identity.
            planted = planted && fileInfo(stored)->identity == identity;
        });
        const int failures = engine->purge(ids);
        setDurableStepHook({});
        if (!planted) GTEST_SKIP() << "this file system does not hand out a freed inode again";

        EXPECT_EQ(failures, 1) << where;
        ASSERT_TRUE(exists(stored)) << where << ": the newcomer was deleted";
        EXPECT_EQ(test::readWholeFile(stored), "a stranger") << where << ": the newcomer is whole";
        const auto record = latest(*engine, ids[1]);
        EXPECT_EQ(record->phase, Phase::done) << where << ": not reported as purged";
        EXPECT_EQ(record->message, journal::kPurgeBegan) << where;
        for (const std::size_t i : {0u, 2u}) EXPECT_EQ(latest(*engine, ids[i])->phase, Phase::purged) << where << i;
    }
}

// Each id of a list is tried on its own reading of the journal, so a journal
// that cannot be read fails every id, as many times as it is listed, and
// deletes nothing; only a read-only engine makes the list throw.
TEST_F(PurgeList, AnUnreadableJournalFailsEveryIdAndDeletesNothing) {
    auto engine = core();
    const CleanupPlan plan = engine->prepare(
        {request(path("Library/Caches/com.example.app")), request(path("Downloads/instalace.dmg"), Destination::trash)});
    std::vector<Uuid> ids;
    std::vector<std::string> stored;
    for (const ItemResult& result : engine->execute(plan, false)) {
        ids.push_back(result.id);
        stored.push_back(*latest(*engine, result.id)->storedPath);
    }
    ASSERT_EQ(ids.size(), 2u);
    fs::remove(engine->log().path());

    int failures = -1;
    EXPECT_NO_THROW(failures = engine->purge(std::vector<Uuid>{ids[0], ids[1], ids[0]}));
    EXPECT_EQ(failures, 3);
    for (const std::string& item : stored) EXPECT_TRUE(exists(item)) << item;
}

} // namespace
} // namespace velmora
