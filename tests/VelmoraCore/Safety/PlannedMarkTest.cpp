// While a plan waits for the user's confirmation, an entry can be deleted
// elsewhere and another file of the same name made: the file system hands it
// the freed inode, so it carries the planned device and inode. Its birth (or,
// without births, its generation) is not the planned entry's, and nothing but
// the planned entry may be deleted or moved. Not every file system hands an
// inode out again (tmpfs never does), so on the temporary folder another
// file, made in a later tick of the kernel's clock, takes the name, and the
// plan is given its device and inode: what the engine meets after a reuse,
// on any file system. On an image of a file system without birth times,
// which hands a freed inode back at once, the newcomer takes it for real,
// also while the plan waits; at the last instant before the move the move
// holds the entry, so its inode goes to nobody.

#include "VelmoraCore/Safety/MountNamespace.h"
#include "VelmoraCore/Safety/TrialFindings.h"

#include "Platform/DurableStep.h"
#include "Platform/FileInfo.h"
#include "Safety/Fixture.h"
#include "Safety/FolderTrash.h"
#include "Safety/SafetyError.h"
#include "Safety/SystemTrash.h"
#include "Support/ThrowawayTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <utility>

namespace velmora {
namespace {

namespace fs = std::filesystem;

enum class Road { emptyingTheTrash, quarantine, systemTrash, folderTrash };
// How the newcomer comes to carry the planned device and inode.
enum class Reuse { givenToThePlan, byTheFileSystem };

constexpr const char* kRoads[] = {"emptyingTheTrash", "quarantine", "systemTrash", "folderTrash"};

void PrintTo(Road road, std::ostream* os) { *os << kRoads[int(road)]; }

// A file nothing planned, told apart from `planned` by its mark: files made
// at once can share the tick of the clock that dates births.
std::string strangerApart(Fixture& fixture, const std::string& relative, const std::string& planned) {
    const auto mark = fileInfo(planned);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string made = fixture.write(relative, "a newcomer");
        const auto info = fileInfo(made);
        if (info->born != mark->born || info->generation != mark->generation) return made;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return {};
}

// A file made beside the removed entry until one takes its freed inode.
std::string strangerGivenTheInode(const std::string& removed, FileIdentity identity) {
    const std::string folder = fs::path(removed).parent_path().string();
    std::vector<std::string> others;
    std::string found;
    for (int n = 0; n < 200 && found.empty(); ++n) {
        const std::string candidate = folder + "/.newcomer-" + std::to_string(n);
        std::ofstream{candidate} << "a newcomer";
        const auto info = fileInfo(candidate);
        if (info && info->identity == identity)
            found = candidate;
        else
            others.push_back(candidate);
    }
    for (const std::string& other : others) fs::remove(other);
    return found;
}

// The planned entry deleted for good and a newcomer at its name, with the
// planned device and inode; answers that identity, or nothing.
std::optional<FileIdentity> newcomerTakesTheName(Fixture& fixture, const std::string& planned, Reuse reuse) {
    const FileIdentity identity = fileInfo(planned)->identity;
    std::string newcomer;
    if (reuse == Reuse::givenToThePlan) {
        newcomer = strangerApart(fixture, "Documents/zpráva.txt", planned);
        fs::remove(planned);
    } else {
        fs::remove(planned);
        newcomer = strangerGivenTheInode(planned, identity);
    }
    if (newcomer.empty()) return std::nullopt;
    fs::rename(newcomer, planned);
    return fileInfo(planned)->identity;
}

std::string trial(Road road, Reuse reuse) {
    Fixture fixture;
    std::shared_ptr<const Trashing> trasher;
    if (road == Road::systemTrash) trasher = std::make_shared<SystemTrash>(fixture.trash());
    if (road == Road::folderTrash) trasher = std::make_shared<FolderTrash>(fixture.trash());
    auto engine = fixture.core(Mode::live, {}, trasher);
    const auto journalled = [&](const Uuid& id) {
        return std::ranges::any_of(engine->log().records(), [&](const LogRecord& r) { return r.id == id; });
    };
    test::TrialFindings findings;

    if (road == Road::emptyingTheTrash) {
        const std::string entry = fixture.write(".Trash/zpráva.txt", "planned");
        const std::string other = fixture.write(".Trash/jiná.txt", "other");
        TrashPlan plan = engine->prepareEmptyTrash();
        if (plan.items.size() != 2) return "the plan holds " + std::to_string(plan.items.size()) + " entries";
        const bool first = plan.items[0].path == entry;
        const auto identity = newcomerTakesTheName(fixture, entry, reuse);
        if (!identity) return "no newcomer took the name";
        plan.items[first ? 0 : 1].identity = *identity;

        const auto results = engine->emptyTrash(plan);
        if (results.size() != 2) return "not one result an entry";
        const ItemResult& result = results[first ? 0 : 1];
        findings.expect(result.error == SafetyError::changedSincePlan(), "the newcomer fails as changed since the plan");
        findings.expect(test::readWholeFile(entry) == "a newcomer", "the newcomer stays whole");
        findings.expect(!journalled(result.id), "nothing journalled for it");
        findings.expect(!results[first ? 1 : 0].error && !fileInfo(other), "the other entry goes as planned");
        return findings.text();
    }

    const Destination destination = road == Road::quarantine ? Destination::quarantine : Destination::trash;
    const std::string planned = fixture.write("Downloads/zpráva.txt", "planned");
    const std::string next = fixture.write("Downloads/další.txt", "next");
    CleanupPlan plan = engine->prepare(
        {CleanupRequest{planned, "test", destination, {}}, CleanupRequest{next, "test", destination, {}}});
    if (plan.items.size() != 2) return "the plan holds " + std::to_string(plan.items.size()) + " items";
    const auto identity = newcomerTakesTheName(fixture, planned, reuse);
    if (!identity) return "no newcomer took the name";
    plan.items[0].approved.identity.inode = identity->inode;

    const auto results = engine->execute(plan, true);
    if (results.size() != 2) return "not one result an item";
    findings.expect(results[0].error == SafetyError::changedSincePlan(), "the newcomer fails as changed since the plan");
    findings.expect(test::readWholeFile(planned) == "a newcomer", "the newcomer stays where it is");
    findings.expect(!journalled(plan.items[0].id), "nothing journalled for it");
    findings.expect(!fileInfo(engine->quarantineRoot() + "/" + plan.items[0].id.text()), "no quarantine folder for it");
    findings.expect(!fileInfo(fixture.trash() + "/zpráva.txt"), "nothing of its name in the Trash");
    findings.expect(!results[1].error && !fileInfo(next), "a newcomer is not the item left in place: the run goes on");
    return findings.text();
}

// A newcomer takes the name at the last instant, after every check and just
// before the rename: the move itself proves what it moved. Without births
// the move holds the entry it looked at, so the file system cannot hand the
// newcomer its inode: the newcomer comes with one of its own.
std::string lastInstantTrial(Road road) {
    Fixture fixture;
    std::shared_ptr<const Trashing> trasher;
    if (road == Road::systemTrash) trasher = std::make_shared<SystemTrash>(fixture.trash());
    if (road == Road::folderTrash) trasher = std::make_shared<FolderTrash>(fixture.trash());
    auto engine = fixture.core(Mode::live, {}, trasher);
    const Destination destination = road == Road::quarantine ? Destination::quarantine : Destination::trash;
    const std::string planned = fixture.write("Downloads/zpráva.txt", "planned");
    const CleanupPlan plan = engine->prepare({CleanupRequest{planned, "test", destination, {}}});
    if (plan.items.size() != 1) return "the plan holds " + std::to_string(plan.items.size()) + " items";
    const FileIdentity identity = fileInfo(planned)->identity;

    bool tried = false;
    bool tookTheInode = false;
    setDurableStepAheadHook([&] {
        if (std::exchange(tried, true)) return;
        fs::remove(planned);
        std::string newcomer = strangerGivenTheInode(planned, identity);
        tookTheInode = !newcomer.empty();
        if (!tookTheInode) {
            newcomer = planned + ".newcomer";
            std::ofstream{newcomer} << "a newcomer";
        }
        fs::rename(newcomer, planned);
    });
    const auto results = engine->execute(plan, false);
    setDurableStepAheadHook({});
    if (!tried) return "the move took no step";

    test::TrialFindings findings;
    findings.expect(!tookTheInode, "a newcomer took the inode of the entry the move holds");
    findings.expect(results.size() == 1 && results[0].error == SafetyError::changedSincePlan(),
                    "the newcomer fails as changed since the plan");
    findings.expect(test::readWholeFile(planned) == "a newcomer", "the newcomer is back where it stood");
    for (const LogRecord& record : engine->log().current())
        findings.expect(record.phase != Phase::done, "nothing recorded as set aside");
    findings.expect(!fileInfo(engine->quarantineRoot() + "/" + plan.items[0].id.text()), "no quarantine folder left");
    findings.expect(fs::is_empty(fixture.trash()), "nothing left in the Trash");
    return findings.text();
}

class PlannedMark : public ::testing::TestWithParam<Road> {};

TEST_P(PlannedMark, AnotherFileGivenThePlannedInodeIsNeitherDeletedNorMoved) {
    EXPECT_EQ(trial(GetParam(), Reuse::givenToThePlan), "");
}

const auto kEveryRoad = ::testing::Values(Road::emptyingTheTrash, Road::quarantine, Road::systemTrash, Road::folderTrash);

INSTANTIATE_TEST_SUITE_P(Roads, PlannedMark, kEveryRoad, [](const auto& info) { return kRoads[int(info.param)]; });

// What `body` answered with the temporary folder on a fresh ext4 made with
// 128-byte inodes, which keeps no birth time, mounted in a mount namespace
// of its own inside `folder`; or why it could not run there.
std::expected<std::string, std::string> onImage(const std::string& folder, const std::function<std::string()>& body) {
    const std::string image = folder + "/home.img";
    const std::string mounted = folder + "/mounted";
    fs::create_directories(mounted);
    std::ofstream{image}.close();
    fs::resize_file(image, 8 << 20);
    const std::string mkfs = "mkfs.ext4 -q -F -I 128 '" + image + "' >/dev/null 2>&1";
    if (std::system(mkfs.c_str()) != 0) return std::unexpected("failed: " + mkfs);
    return test::inMountNamespace([&]() -> std::string {
        if (auto failed = test::mountImage(image, "ext4", mounted); !failed.empty()) return "mount: " + failed;
        if (fileInfo(mounted)->born) return "the image keeps birth times";
        ::setenv("TMPDIR", mounted.c_str(), 1);
        try {
            return body();
        } catch (const std::exception& error) {
            return std::string("threw: ") + error.what();
        }
    });
}

// Without birth times the generation tells the newcomer from the planned entry.
class PlannedMarkWithoutBirthTimes : public test::ThrowawayTree, public ::testing::WithParamInterface<Road> {};

TEST_P(PlannedMarkWithoutBirthTimes, TheGenerationTellsTheNewcomerThatTookTheInode) {
    if (!test::runningAsRoot()) GTEST_SKIP() << "mounting an image needs root";
    if (!test::loopDevicesAvailable()) GTEST_SKIP() << "this machine gives root no loop device";
    const auto answer = onImage(m_root.string(), [&] { return trial(GetParam(), Reuse::byTheFileSystem); });
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, "");
}

class MovedWithoutBirthTimes : public test::ThrowawayTree, public ::testing::WithParamInterface<Road> {};

TEST_P(MovedWithoutBirthTimes, ANewcomerAtTheNameJustBeforeTheMoveStaysAndNoneTakesTheHeldInode) {
    if (!test::runningAsRoot()) GTEST_SKIP() << "mounting an image needs root";
    if (!test::loopDevicesAvailable()) GTEST_SKIP() << "this machine gives root no loop device";
    const auto answer = onImage(m_root.string(), [&] { return lastInstantTrial(GetParam()); });
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, "");
}

INSTANTIATE_TEST_SUITE_P(Images, MovedWithoutBirthTimes,
                         ::testing::Values(Road::quarantine, Road::systemTrash, Road::folderTrash),
                         [](const auto& info) { return kRoads[int(info.param)]; });

INSTANTIATE_TEST_SUITE_P(Images, PlannedMarkWithoutBirthTimes, kEveryRoad,
                         [](const auto& info) { return kRoads[int(info.param)]; });

} // namespace
} // namespace velmora
