// A Trash entry the file system gives neither a birth nor a generation (any
// entry on FUSE, a symbolic link where there are no births) is still not
// deleted on its device and inode alone. Deleted elsewhere while the dialog
// is open, its name taken by a newcomer that got its freed inode, it is
// told from the newcomer, which stays. FUSE (bindfs over the machine's own
// disk, which hands a freed inode out again) needs no loop device; the
// images with 128-byte inodes do.

#include "VelmoraCore/Safety/MountNamespace.h"
#include "VelmoraCore/Safety/TrialFindings.h"
#include "VelmoraCore/Safety/UnmarkedMounts.h"

#include "Platform/DurableStep.h"
#include "Platform/FileInfo.h"
#include "Safety/Fixture.h"
#include "Safety/SafetyError.h"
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
#include <vector>

namespace velmora {
namespace {

namespace fs = std::filesystem;

enum class TrashDisk { bindfs, ext4With128ByteInodes, ext2With128ByteInodes };

struct UnmarkedEntry {
    const char* rule;
    TrashDisk disk;
    bool link;         // a symbolic link, else a file
    bool lastInstant;  // replaced just before its deletion, else while the dialog is open
};

void PrintTo(const UnmarkedEntry& c, std::ostream* os) { *os << c.rule; }

// A file holding `text`, or a link to it.
void makeEntry(const std::string& path, bool link, const std::string& text) {
    if (link)
        fs::create_symlink(text, path);
    else
        std::ofstream{path} << text;
}

std::string entryText(const std::string& path, bool link) {
    return link ? fs::read_symlink(path).string() : test::readWholeFile(path);
}

// Waits until what is made in `folder` now shows a later status change than `entry` did.
bool laterChangesReached(const std::string& folder, const FileInfo& entry) {
    for (int wait = 0; wait < 1000; ++wait) {
        const std::string probe = folder + "/.clock-probe";
        std::ofstream{probe} << "x";
        const auto info = fileInfo(probe);
        fs::remove(probe);
        if (info && info->changed > entry.changed) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// The entry deleted elsewhere and another of its kind made in its place;
// whether the newcomer got the entry's freed inode.
bool replacedByANewcomer(const std::string& entry, const FileInfo& planned, bool link) {
    const std::string folder = fs::path(entry).parent_path().string();
    fs::remove(entry);
    std::vector<std::string> others;
    bool reused = false;
    for (int n = 0; n < 200 && !reused; ++n) {
        const std::string candidate = folder + "/.newcomer-" + std::to_string(n);
        makeEntry(candidate, link, "a newcomer");
        if (fileInfo(candidate)->identity == planned.identity) {
            fs::rename(candidate, entry);
            reused = true;
        } else {
            others.push_back(candidate);
        }
    }
    for (const std::string& other : others) fs::remove(other);
    if (!reused) makeEntry(entry, link, "a newcomer");
    return reused;
}

// The Trash's only entry planned, then replaced by a newcomer: while the
// dialog is open, with the entry's freed inode where the file system gives
// it back, else with the newcomer's identity given to the plan (what the
// engine meets after a reuse); or at the last instant before the deletion,
// where only the freed inode counts.
std::string newcomerTrial(Fixture& fixture, bool link, bool lastInstant) {
    const std::string entry = fixture.trash() + "/zpráva.txt";
    makeEntry(entry, link, "entry");
    auto engine = fixture.core(Mode::live);
    TrashPlan plan = engine->prepareEmptyTrash();
    if (plan.items.size() != 1) return "the plan holds " + std::to_string(plan.items.size()) + " entries";
    if (plan.items[0].mark != EntryMark{}) return "the entry has a birth or a generation here";
    const FileInfo planned = *fileInfo(entry);
    if (!laterChangesReached(fixture.trash(), planned)) return "the clock never moved on";

    bool reused = false;
    bool tried = false;  // read by the hook until the emptying ends
    if (lastInstant) {
        setDurableStepAheadHook([&] {
            if (!std::exchange(tried, true)) reused = replacedByANewcomer(entry, planned, link);
        });
    } else if (!replacedByANewcomer(entry, planned, link)) {
        plan.items[0].identity = fileInfo(entry)->identity;
    }
    const auto results = engine->emptyTrash(plan);
    setDurableStepAheadHook({});
    if (lastInstant && !reused) return "no newcomer took the freed inode";

    test::TrialFindings findings;
    findings.expect(results.size() == 1 && results[0].error == SafetyError::changedSincePlan(),
                    "the newcomer fails as changed since the plan");
    findings.expect(fileInfo(entry) && entryText(entry, link) == "a newcomer", "the newcomer stays whole");
    findings.expect(std::ranges::none_of(engine->log().records(),
                                         [](const LogRecord& record) { return record.phase == Phase::emptied; }),
                    "nothing recorded emptied");
    return findings.text();
}

// The Trash folder of a fresh sandbox on the disk of the case, in a mount namespace of the test's own.
std::expected<std::string, std::string> onTrashDisk(const std::string& folder, TrashDisk disk,
                                                    const std::function<std::string(Fixture&)>& body) {
    Fixture fixture;
    const std::string image = folder + "/trash.img";
    if (disk != TrashDisk::bindfs) {
        std::ofstream{image}.close();
        fs::resize_file(image, 8 << 20);
        const std::string mkfs = std::string(disk == TrashDisk::ext2With128ByteInodes ? "mkfs.ext2" : "mkfs.ext4") +
                                 " -q -F -I 128 '" + image + "' >/dev/null 2>&1";
        if (std::system(mkfs.c_str()) != 0) return std::unexpected("failed: " + mkfs);
    }
    const std::string backing = folder + "/backing";
    fs::create_directories(backing);
    fs::create_directories(fixture.trash());
    return test::inMountNamespace([&]() -> std::string {
        if (disk == TrashDisk::bindfs) {
            if (auto failed = test::mountBindfs(backing, fixture.trash()); !failed.empty()) return failed;
        } else {
            if (auto failed = test::mountImage(image, disk == TrashDisk::ext2With128ByteInodes ? "ext2" : "ext4",
                                               fixture.trash());
                !failed.empty())
                return "mount: " + failed;
            fs::remove(fixture.trash() + "/lost+found");
        }
        std::string answer;
        try {
            answer = body(fixture);
        } catch (const std::exception& error) {
            answer = std::string("threw: ") + error.what();
        }
        if (disk == TrashDisk::bindfs) test::unmountFuse(fixture.trash());
        return answer;
    });
}

class UnmarkedTrashEntry : public test::ThrowawayTree, public ::testing::WithParamInterface<UnmarkedEntry> {
protected:
    void SetUp() override {
        ThrowawayTree::SetUp();
        if (!test::runningAsRoot()) GTEST_SKIP() << "mounting needs root";
        if (GetParam().disk == TrashDisk::bindfs && !test::bindfsAvailable())
            GTEST_SKIP() << "this machine gives root no /dev/fuse or has no bindfs";
        if (GetParam().disk != TrashDisk::bindfs && !test::loopDevicesAvailable())
            GTEST_SKIP() << "this machine gives root no loop device";
    }
};

TEST_P(UnmarkedTrashEntry, ANewcomerGivenItsInodeIsNotDeletedInItsStead) {
    const UnmarkedEntry& c = GetParam();
    const auto answer = onTrashDisk(m_root.string(), c.disk,
                                    [&](Fixture& fixture) { return newcomerTrial(fixture, c.link, c.lastInstant); });
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, "");
}

INSTANTIATE_TEST_SUITE_P(
    Disks, UnmarkedTrashEntry,
    ::testing::Values(UnmarkedEntry{"aFileOnFuse", TrashDisk::bindfs, false, false},
                      UnmarkedEntry{"aLinkOnFuse", TrashDisk::bindfs, true, false},
                      UnmarkedEntry{"aFileOnFuseJustBeforeItsDeletion", TrashDisk::bindfs, false, true},
                      UnmarkedEntry{"aLinkOnExt4With128ByteInodes", TrashDisk::ext4With128ByteInodes, true, false},
                      UnmarkedEntry{"aLinkOnExt2With128ByteInodes", TrashDisk::ext2With128ByteInodes, true, false}),
    [](const auto& info) { return std::string(info.param.rule); });

} // namespace
} // namespace velmora
