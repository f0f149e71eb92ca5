// While a plan waits for the user's confirmation, an entry can be deleted
// elsewhere and another file of the same name made: the file system hands it
// the freed inode, so it carries the planned device and inode. Its birth (or,
// without births, its generation) is not the planned entry's, and nothing but
// the planned entry may be deleted or moved. Not every file system hands an
// inode out again (tmpfs never does), so here another file, made in a later
// tick of the kernel's clock, takes the name, and the plan is given its
// device and inode: what the engine meets after a reuse, on any file system.

#include "EngineSandbox.h"

#include "Safety/FolderTrash.h"
#include "Safety/SafetyError.h"
#include "Safety/SystemTrash.h"
#include "Support/ThrowawayTree.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::EngineSandbox;

enum class Road { emptyingTheTrash, quarantine, systemTrash, folderTrash };

struct RoadCase {
    const char* rule;
    Road road;
};

void PrintTo(const RoadCase& c, std::ostream* os) { *os << c.rule; }

class PlannedMark : public EngineSandbox, public ::testing::WithParamInterface<RoadCase> {
protected:
    std::shared_ptr<const Trashing> trasher(Road road) const {
        if (road == Road::systemTrash) return std::make_shared<SystemTrash>(fixture->trash());
        if (road == Road::folderTrash) return std::make_shared<FolderTrash>(fixture->trash());
        return nullptr;
    }

    // A file that nothing planned, told apart from `planned` by its mark:
    // files made at once can share the tick of the clock that dates births.
    std::string stranger(const std::string& relative, const std::string& planned) {
        const auto mark = fileInfo(planned);
        for (int attempt = 0; attempt < 1000; ++attempt) {
            const std::string made = fixture->write(relative, "a newcomer");
            const auto info = fileInfo(made);
            if (info->born != mark->born || info->generation != mark->generation) return made;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ADD_FAILURE() << "the file system gives every file the same mark";
        return {};
    }

    // The planned entry deleted for good, and the stranger in its place.
    FileIdentity takesTheName(const std::string& planned, const std::string& newcomer) {
        fs::remove_all(planned);
        fs::rename(newcomer, planned);
        return fileInfo(planned)->identity;
    }
};

TEST_P(PlannedMark, AnotherFileGivenThePlannedInodeIsNeitherDeletedNorMoved) {
    const Road road = GetParam().road;
    auto engine = core(Mode::live, {}, trasher(road));

    if (road == Road::emptyingTheTrash) {
        const std::string entry = fixture->write(".Trash/zpráva 2.txt", "planned");
        const std::string other = fixture->write(".Trash/jiná.txt", "other");
        TrashPlan plan = engine->prepareEmptyTrash();
        ASSERT_EQ(plan.items.size(), 2u);
        const std::string newcomer = stranger("Documents/zpráva.txt", entry);
        TrashItem& item = plan.items[0].path == entry ? plan.items[0] : plan.items[1];
        item.identity = takesTheName(entry, newcomer);

        const auto results = engine->emptyTrash(plan);
        ASSERT_EQ(results.size(), 2u);
        const ItemResult& result = results[0].path == entry ? results[0] : results[1];
        const ItemResult& rest = results[0].path == entry ? results[1] : results[0];
        EXPECT_EQ(result.error, SafetyError::changedSincePlan());
        EXPECT_EQ(test::readWholeFile(entry), "a newcomer") << "the newcomer stays whole";
        EXPECT_TRUE(phases(*engine, result.id).empty()) << "nothing journalled for it";
        EXPECT_EQ(rest.error, std::nullopt) << "the other entry goes as planned";
        EXPECT_FALSE(exists(other));
        return;
    }

    const Destination destination = road == Road::quarantine ? Destination::quarantine : Destination::trash;
    const std::string planned = fixture->write("Downloads/zpráva.txt", "planned");
    const std::string next = fixture->write("Downloads/další.txt", "next");
    CleanupPlan plan = engine->prepare({request(planned, destination), request(next, destination)});
    ASSERT_EQ(plan.items.size(), 2u);
    const std::string newcomer = stranger("Documents/zpráva.txt", planned);
    plan.items[0].approved.identity.inode = takesTheName(planned, newcomer).inode;

    const auto results = engine->execute(plan, true);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].error, SafetyError::changedSincePlan());
    EXPECT_EQ(test::readWholeFile(planned), "a newcomer") << "the newcomer stays where it is";
    EXPECT_TRUE(phases(*engine, plan.items[0].id).empty()) << "nothing journalled for it";
    EXPECT_FALSE(exists(engine->quarantineRoot() + "/" + plan.items[0].id.text()));
    EXPECT_FALSE(exists(fixture->trash() + "/zpráva.txt"));
    EXPECT_EQ(results[1].error, std::nullopt) << "a newcomer is not the item left in place: the run goes on";
    EXPECT_FALSE(exists(next));
}

INSTANTIATE_TEST_SUITE_P(Roads, PlannedMark,
                         ::testing::Values(RoadCase{"emptyingTheTrash", Road::emptyingTheTrash},
                                           RoadCase{"quarantine", Road::quarantine},
                                           RoadCase{"systemTrash", Road::systemTrash},
                                           RoadCase{"folderTrash", Road::folderTrash}),
                         [](const auto& info) { return std::string(info.param.rule); });

} // namespace
} // namespace velmora
