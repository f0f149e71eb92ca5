// proveEntry() against a name that changes hands while it proves: the item
// and a stranger's folder trade names again and again, and every proof that
// passes must hold the item. Only the comparison of the held entry with what
// the name shows stops a proof that held the stranger and then read the name
// once the item was back under it. The race decides how often the two calls
// straddle a swap, never whether a proof may hold the stranger.

#include "Files/DirectoryTree.h"

#include "Platform/FileInfo.h"
#include "Platform/FileStatus.h"
#include "Support/ThrowawayTree.h"

#include <fcntl.h>
#include <stdio.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <thread>

namespace velmora {
namespace {

using test::ThrowawayTree;

// Enough proofs that, without the comparison, some straddle a swap even on a
// loaded machine; with it, none can pass holding the stranger, however many run.
constexpr int kProofs = 20'000;

class EntryProofRace : public ThrowawayTree {};

TEST_F(EntryProofRace, EveryProvenEntryIsTheItemNeverTheStrangerSwappedWithIt) {
    write("položka/data", "item");
    write("Cizí/keep", "keep");
    const FileIdentity item = fileInfo(path("položka"))->identity;
    const UniqueFd dir{::open(m_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    ASSERT_TRUE(dir);
    // Each exchange is one step of the kernel's, so the name never stands empty.
    ASSERT_EQ(::renameat2(dir.get(), "položka", dir.get(), "Cizí", RENAME_EXCHANGE), 0) << errno;

    std::atomic<bool> stop = false;
    std::atomic<long> swaps = 0;
    std::thread swapper([&] {
        while (!stop.load(std::memory_order_relaxed))
            if (::renameat2(dir.get(), "položka", dir.get(), "Cizí", RENAME_EXCHANGE) == 0) ++swaps;
    });
    int proven = 0;
    int stranger = 0;
    for (int round = 0; round < kProofs; ++round) {
        const auto entry =
            proveEntry(dir.get(), "položka", [&](const FileInfo& shown) { return shown.identity == item; });
        if (!entry) continue;
        ++proven;
        if (openedIdentity(entry->held.get()) != item || entry->info.identity != item) ++stranger;
    }
    stop = true;
    swapper.join();

    EXPECT_EQ(stranger, 0) << "proofs that held the stranger, of " << proven << " passed, " << swaps << " swaps";
}

} // namespace
} // namespace velmora
