// Homes on file systems that keep neither a birth time nor an inode
// generation, mounted with no loop device: ramfs, and a FUSE mount of
// bindfs (the FUSE drivers of NTFS and exFAT, and overlayfs over an ext4
// with small inodes, were seen to answer alike). Nothing on them can be
// known again once set aside, so nothing is: the engine refuses every
// entry when it plans, for the quarantine and the Trash alike, before the
// user is asked anything, and the helper's store refuses it too.
// Everything stays where it was.

#include "VelmoraCore/Safety/MountNamespace.h"
#include "VelmoraCore/Safety/TrialFindings.h"
#include "VelmoraCore/Safety/UnmarkedMounts.h"

#include "Platform/FileInfo.h"
#include "Safety/Fixture.h"
#include "Safety/EntryMark.h"
#include "Safety/FolderTrash.h"
#include "Safety/StoredItem.h"
#include "Safety/SystemTrash.h"
#include "Support/Localization.h"
#include "Support/ThrowawayTree.h"
#include "System/SystemError.h"
#include "System/SystemStore.h"
#include "VelmoraCore/System/FakeLaunchctl.h"
#include "VelmoraCore/System/SystemSandbox.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <tuple>

namespace velmora {
namespace {

namespace fs = std::filesystem;

enum class Mount { ramfs, bindfs };
enum class Keeper { quarantine, userTrash, folderTrash, helperStore };

constexpr const char* kMounts[] = {"ramfs", "bindfs"};
constexpr const char* kKeepers[] = {"quarantine", "userTrash", "folderTrash", "helperStore"};

void PrintTo(Mount mount, std::ostream* os) { *os << kMounts[int(mount)]; }
void PrintTo(Keeper keeper, std::ostream* os) { *os << kKeepers[int(keeper)]; }

std::string engineTrial(Keeper keeper) {
    Fixture fixture;
    std::shared_ptr<const Trashing> trasher;
    if (keeper == Keeper::userTrash) trasher = std::make_shared<SystemTrash>(fixture.trash());
    if (keeper == Keeper::folderTrash) trasher = std::make_shared<FolderTrash>(fixture.trash());
    const Destination destination = keeper == Keeper::quarantine ? Destination::quarantine : Destination::trash;
    auto engine = fixture.core(Mode::live, {}, trasher);
    const std::string file = fixture.write("Downloads/instalace 2.dmg", "dmg");
    const std::string folder = fixture.path("Library/Caches/com.example.app");
    if (isRecognisable(*fileInfo(file)) || isRecognisable(*fileInfo(folder))) return "the mount keeps a mark";

    test::TrialFindings findings;
    const CleanupPlan plan = engine->prepare(
        {CleanupRequest{file, "test", destination, {}}, CleanupRequest{folder, "test", destination, {}}});
    findings.expect(plan.items.empty(), "planned: " + std::to_string(plan.items.size()) + " of 2");
    findings.expect(plan.refused.size() == 2, "refused at planning: " + std::to_string(plan.refused.size()) + " of 2");
    for (const RefusedItem& refused : plan.refused)
        findings.expect(refused.refusal == Refusal::unrecognisable(), refused.path + " refused saying why");
    const std::vector<ItemResult> results = engine->execute(plan, false);
    for (const ItemResult& result : results)
        findings.expect(result.error.has_value(), result.path + " set aside");
    findings.expect(test::readWholeFile(file) == "dmg", "the file stays where it was");
    findings.expect(fs::is_directory(folder), "the folder stays where it was");
    findings.expect(engine->log().records().empty(), "nothing journalled");
    return findings.text();
}

std::string storeTrial(const std::string& root) {
    test::buildSystemRoot(root);
    test::FakeLaunchctl launchctl;
    SystemStore store(root, ::getuid(), launchctl.runner(), systemNow);
    const std::string item = root + "/Library/Caches/com.example.c";
    std::ofstream(item) << "the item";
    if (isRecognisable(*fileInfo(item))) return "the mount keeps a mark";

    test::TrialFindings findings;
    std::string failure = "no error";
    try {
        (void)store.quarantine(item, fileInfo(item)->identity, markOf(*fileInfo(item)), "test");
    } catch (const SystemError& error) {
        // The app words what the helper sends with its own translator, so the
        // refusal reads as the planning's own, in whatever language.
        setTranslator([](std::string_view czech) { return "[" + std::string(czech) + "]"; });
        failure = SystemError::explanation(error.wire());
        findings.expect(failure == Refusal::unrecognisable().explanation(), "refused saying why, not: " + failure);
        setTranslator({});
    }
    findings.expect(failure != "no error", "refused");
    findings.expect(test::readWholeFile(item) == "the item", "the item stays where it was");
    for (const LogRecord& record : store.history())
        findings.expect(record.phase != Phase::done, "nothing recorded as stored");
    return findings.text();
}

class UnmarkedMounts : public test::ThrowawayTree,
                       public ::testing::WithParamInterface<std::tuple<Mount, Keeper>> {
protected:
    void SetUp() override {
        ThrowawayTree::SetUp();
        if (!test::runningAsRoot()) GTEST_SKIP() << "mounting needs root";
    }
};

TEST_P(UnmarkedMounts, NothingIsSetAsideAndTheRefusalComesAtPlanning) {
    const auto& [mount, keeper] = GetParam();
    // Without bindfs and /dev/fuse the row fails rather than skips: the
    // install script brings bindfs, and this is the one check of FUSE that
    // every machine runs.
    if (mount == Mount::bindfs) {
        ASSERT_TRUE(test::bindfsAvailable()) << "bindfs or /dev/fuse missing";
    }
    const std::string source = path("source");
    const std::string mounted = path("mounted");
    fs::create_directories(source);
    fs::create_directories(mounted);
    const auto answer = test::inMountNamespace([&]() -> std::string {
        const std::string failed = mount == Mount::ramfs ? test::mountRamfs(mounted) : test::mountBindfs(source, mounted);
        if (!failed.empty()) return "mount: " + failed;
        ::setenv("TMPDIR", mounted.c_str(), 1);
        std::string result;
        try {
            result = keeper == Keeper::helperStore ? storeTrial(mounted + "/root") : engineTrial(keeper);
        } catch (const std::exception& error) {
            result = std::string("threw: ") + error.what();
        }
        if (mount == Mount::bindfs) test::unmountFuse(mounted);
        return result;
    });
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, "");
}

INSTANTIATE_TEST_SUITE_P(NoLoopDevice, UnmarkedMounts,
                         ::testing::Combine(::testing::Values(Mount::ramfs, Mount::bindfs),
                                            ::testing::Values(Keeper::quarantine, Keeper::userTrash,
                                                              Keeper::folderTrash, Keeper::helperStore)),
                         [](const auto& info) {
                             return std::string(kMounts[int(std::get<0>(info.param))]) + "_" +
                                    kKeepers[int(std::get<1>(info.param))];
                         });

} // namespace
} // namespace velmora
