#include "Scanners/DuplicateScanner.h"
#include "Scanners/StorageScanner.h"

#include "Support/ThrowawayTree.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace velmora {
namespace {

using test::ThrowawayTree;

const std::function<bool()> kNeverCancelled = [] { return false; };
const DuplicateScanner::Progress kNoProgress = [](int, int) {};
const DatalessTest kNoCloudEntries = [](const std::string&, std::uint32_t) { return false; };

// What one scan made of a tree holding two equal files in two folders: the
// duplicate groups it found, or the folders the storage map lists in it.
struct CallbackCase {
    const char* rule;
    std::function<std::size_t(const std::string& root)> scan;
    std::size_t expected;
};

void PrintTo(const CallbackCase& c, std::ostream* out) { *out << c.rule; }

std::size_t groups(const std::string& root, const std::function<bool()>& cancelled, const DatalessTest& isDataless,
                   const DuplicateScanner::Progress& progress) {
    return DuplicateScanner::scan({root}, root + "/home", 1, cancelled, isDataless, progress).groups.size();
}

std::size_t folders(const std::string& root, const std::function<bool()>& cancelled, const DatalessTest& isDataless) {
    return StorageScanner::scan({root}, cancelled, isDataless).children(root).size();
}

class EmptyCallbacks : public ThrowawayTree, public ::testing::WithParamInterface<CallbackCase> {};

// An empty callback is a caller with nothing to ask, never a reason to throw:
// the scan runs to its end as with the app's own callbacks.
TEST_P(EmptyCallbacks, ScanRunsToItsEnd) {
    write("one/copy", "the same bytes");
    write("two/copy", "the same bytes");

    std::size_t found = 0;
    EXPECT_NO_THROW(found = GetParam().scan(m_root.string()));
    EXPECT_EQ(found, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Scans, EmptyCallbacks, ::testing::Values(
    CallbackCase{"duplicatesNeverCancelled",
                 [](const std::string& root) { return groups(root, {}, kNoCloudEntries, kNoProgress); }, 1},
    CallbackCase{"duplicatesWithoutProgress",
                 [](const std::string& root) { return groups(root, kNeverCancelled, kNoCloudEntries, {}); }, 1},
    CallbackCase{"duplicatesWithTheWalksDatalessFlag",
                 [](const std::string& root) { return groups(root, kNeverCancelled, {}, kNoProgress); }, 1},
    CallbackCase{"duplicatesWithNoCallbackAtAll", [](const std::string& root) { return groups(root, {}, {}, {}); }, 1},
    CallbackCase{"storageNeverCancelled",
                 [](const std::string& root) { return folders(root, {}, kNoCloudEntries); }, 2},
    CallbackCase{"storageWithTheWalksDatalessFlag",
                 [](const std::string& root) { return folders(root, kNeverCancelled, {}); }, 2}),
    [](const ::testing::TestParamInfo<CallbackCase>& info) { return std::string(info.param.rule); });

} // namespace
} // namespace velmora
