// Nothing moves into the Trash from inside the Trash: the engine refuses it
// when planning, and each Trash mover refuses it on its own.
#include "EngineSandbox.h"

#include "Safety/FolderTrash.h"
#include "Safety/SafetyError.h"
#include "Safety/SystemTrash.h"

#include <filesystem>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::EngineSandbox;

// Compares the names in the Trash before and after, so a rename inside it, such as film.mov to
// film 2.mov, shows although the number of entries stays the same.
class TrashMoveFromTrash : public EngineSandbox {
protected:
    std::vector<std::string> trashListing() const {
        std::vector<std::string> names;
        // Recursive, because half of the cases put the item in a folder inside the Trash.
        for (const auto& entry : fs::recursive_directory_iterator(fixture->trash()))
            names.push_back(entry.path().string());
        // Directory iteration has no fixed order; unsorted, two listings of an unchanged Trash
        // could differ.
        std::ranges::sort(names);
        return names;
    }
};

TEST_F(TrashMoveFromTrash, EngineRefusesItWithoutMovingOrJournalling) {
    // As the storage page's "Do koše…" asks for a film already in the Trash:
    // the mover used to rename it there (film.mov → film 2.mov) and the page
    // reported it done.
    struct Case {
        const char* rule;
        const char* relative;
    };
    const Case cases[] = {
        {"an entry of the Trash", ".Trash/film.mov"},
        {"an entry inside a folder in the Trash", ".Trash/Projekt/film.mov"},
    };
    for (const Case& c : cases) {
        const std::string item = fixture->write(c.relative, "film");
        // Taken after the write, so the item itself belongs to the expected listing.
        const std::vector<std::string> before = trashListing();
        auto engine = core(Mode::live, {}, std::make_shared<SystemTrash>(fixture->trash()));

        const CleanupPlan plan = engine->prepare({request(item, Destination::trash)});
        EXPECT_TRUE(plan.items.empty()) << c.rule;
        EXPECT_EQ(plan.refused, (std::vector<RefusedItem>{{item, Refusal::alreadyInTrash()}})) << c.rule;
        // Executing a plan whose only request was refused must do nothing: no result, no rename
        // and no record in the log.
        const std::vector<ItemResult> results = engine->execute(plan, false);

        EXPECT_TRUE(results.empty()) << c.rule;
        EXPECT_EQ(trashListing(), before) << c.rule << ": the Trash is as it was";
        EXPECT_TRUE(engine->log().records().empty()) << c.rule << ": no record claims a move";
        // Both paths are removed whichever the case created; removing an absent path is no error
        // in std::filesystem.
        fs::remove_all(fixture->trash() + "/Projekt");
        fs::remove(fixture->trash() + "/film.mov");
    }
    EXPECT_EQ(Refusal::alreadyInTrash().explanation(), "Položka už je v koši, přesunem by se nic neuvolnilo.");
}

// A refusal drops only its own request, and it depends on the destination: the same Trash entry
// that is refused for the Trash is planned for the quarantine.
TEST_F(TrashMoveFromTrash, OtherRequestsOfThePlanGoOnAndTheQuarantineStillTakesTrashEntries) {
    const std::string inTrash = fixture->write(".Trash/old.log", "old");
    const std::string outside = fixture->write("Downloads/setup.pkg", "pkg");
    auto engine = core(Mode::live, {}, std::make_shared<SystemTrash>(fixture->trash()));

    const CleanupPlan plan = engine->prepare({request(inTrash, Destination::trash), request(outside, Destination::trash)});
    // Stops here on a wrong count, since items[0] is read next.
    ASSERT_EQ(plan.items.size(), 1u);
    EXPECT_EQ(plan.items[0].approved.path, outside);
    EXPECT_EQ(plan.refused, (std::vector<RefusedItem>{{inTrash, Refusal::alreadyInTrash()}}));
    const std::vector<ItemResult> results = engine->execute(plan, false);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].error);
    EXPECT_TRUE(exists(fixture->trash() + "/setup.pkg"));

    // Set aside into the quarantine, a Trash entry leaves the Trash and can be put back.
    const CleanupPlan quarantine = engine->prepare({request(inTrash, Destination::quarantine)});
    // Planned only, not executed: old.log is still in the Trash when the test ends.
    EXPECT_EQ(quarantine.items.size(), 1u);
    EXPECT_TRUE(quarantine.refused.empty());
}

// Calls trash() on each mover directly, with no engine in between, so the refusal can only come
// from the mover.
TEST_F(TrashMoveFromTrash, EachMoverRefusesWhatIsAlreadyInItsFolder) {
    struct Case {
        const char* rule;
        // Held by the common interface, so one loop runs both kinds of mover over the same folder.
        std::shared_ptr<const Trashing> mover;
        const char* relative;
    };
    const std::string trash = fixture->trash();
    const Case cases[] = {
        {"the user's Trash, an entry", std::make_shared<SystemTrash>(trash), ".Trash/film.mov"},
        {"the user's Trash, deeper", std::make_shared<SystemTrash>(trash), ".Trash/Projekt/film.mov"},
        {"a folder Trash, an entry", std::make_shared<FolderTrash>(trash), ".Trash/film.mov"},
        {"a folder Trash, deeper", std::make_shared<FolderTrash>(trash), ".Trash/Projekt/film.mov"},
    };
    for (const Case& c : cases) {
        const std::string item = fixture->write(c.relative, "film");
        const std::vector<std::string> before = trashListing();
        try {
            // Identity and mark are read from the item as it stands now, so the mover has no
            // mismatch to object to; the item's place in the Trash is the only reason left to
            // refuse it.
            const std::string moved = c.mover->trash(item, fileInfo(item)->identity, markOf(*fileInfo(item))).path;
            ADD_FAILURE() << c.rule << ": moved to " << moved;
        } catch (const SafetyError& error) {
            EXPECT_EQ(error, SafetyError::refused(Refusal::alreadyInTrash())) << c.rule;
        }
        EXPECT_EQ(trashListing(), before) << c.rule << ": nothing renamed";
        fs::remove_all(trash + "/Projekt");
        fs::remove(trash + "/film.mov");
    }
}

} // namespace
} // namespace velmora
