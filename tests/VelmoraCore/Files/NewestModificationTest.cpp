/*
 * Checks that the newest modification date in a tree is found at great depth and to the
 * nanosecond, and that no date at all comes back when part of the tree cannot be read. The tests
 * date a whole tree old and one file recent, so that file alone decides the answer. Where
 * descriptors are short or the user is another, the question runs as a body whose status 0 means
 * the expected answer.
 */
#include "Files/NewestModification.h"

#include "Support/ThrowawayTree.h"
#include "VelmoraCore/Files/DeepTree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>

namespace velmora {
namespace {

using test::ThrowawayTree;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

const Date kOld = Date{} + std::chrono::seconds{1'600'000'000};
// The odd nanoseconds make a result cut to whole seconds differ from this date.
const Date kRecent = kOld + 1000h + 123456789ns;

void setModified(const fs::path& target, Date date) {
    const auto since = date.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    // A timespec wants whole seconds and the remainder apart: kRecent becomes 1,603,600,000 s and
    // 123,456,789 ns.
    const timespec time{seconds.count(), std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count()};
    const timespec times[2] = {time, time};
    ASSERT_EQ(::utimensat(AT_FDCWD, target.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << target;
}

// Every entry of the tree dated old, then one file recent.
void dateTree(const fs::path& top, const fs::path& recent) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(top, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        setModified(it->path(), kOld);
    // The iterator yields what lies below `top` but not `top` itself, and the loop has dated
    // `recent` old as well, so both are set after it.
    setModified(top, kOld);
    setModified(recent, kRecent);
}

class NewestModification : public ThrowawayTree {};

TEST_F(NewestModification, FindsTheNewestDateAtAnyDepthToTheNanosecond) {
    const fs::path deepest = test::makeChain(m_root / "item", 1100);
    write(deepest / "fresh");
    dateTree(m_root / "item", deepest / "fresh");
    const std::string item = path("item");
    EXPECT_EQ(newestModification(item), kRecent);
    EXPECT_EQ(test::runShortOfDescriptors(4, [&] { return newestModification(item) == kRecent ? 0 : 1; }), 0)
        << "with four descriptors to spare the fresh file at the bottom should still be found";
}

// A tree whose only recent change lies where the walk cannot read; each row
// takes something away and runs the question its own way.
struct HiddenCase {
    const char* rule;
    // Read without execute for others gives the names in the folder but no access to the entries
    // behind them.
    fs::perms lockedMode;                                   // of item/old/locked
    std::function<int(const std::function<int()>&)> run;   // answers the body's status
    friend std::ostream& operator<<(std::ostream& out, const HiddenCase& c) { return out << c.rule; }
};

class NewestModificationUnknown : public ThrowawayTree, public ::testing::WithParamInterface<HiddenCase> {};

TEST_P(NewestModificationUnknown, WhenAnythingBelowCannotBeRead) {
    const HiddenCase& c = GetParam();
    write("item/old/plain");
    const std::string fresh = write("item/old/locked/fresh");
    dateTree(m_root / "item", fresh);
    // Permissions are taken away last, since dating has to reach `fresh`. The folders above stay
    // open to others, which leaves `locked` as the one obstacle.
    fs::permissions(m_root, fs::perms::owner_all | fs::perms::others_exec);
    for (const char* folder : {"item", "item/old"})
        fs::permissions(m_root / folder, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(m_root / "item/old/locked", c.lockedMode);
    // Changing permissions changes no modification date, so the tree still reads as old but for `fresh`.
    const std::string item = path("item");
    EXPECT_EQ(c.run([&] { return newestModification(item) == std::nullopt ? 0 : 1; }), 0)
        << c.rule << ": an age that cannot be told must not read as old";
}

INSTANTIATE_TEST_SUITE_P(Rules, NewestModificationUnknown, ::testing::Values(
    HiddenCase{"folderThatCannotBeListed", fs::perms::none, test::runAsNobody},
    HiddenCase{"entriesThatCannotBeExamined", fs::perms::others_read, test::runAsNobody},
    HiddenCase{"noDescriptorLeft", fs::perms::owner_all,
               [](const std::function<int()>& body) { return test::runShortOfDescriptors(0, body); }}),
    [](const ::testing::TestParamInfo<HiddenCase>& info) { return std::string(info.param.rule); });

} // namespace
} // namespace velmora
