// proveEntry() against a name that changes hands while it proves: the item
// and a stranger's folder trade names again and again, and every proof that
// passes must hold the item. Only the comparison of the held entry with what
// the name showed stops a proof that read the name while it showed the item
// and then held the stranger swapped in under it. The race decides how
// often the two calls straddle a swap, never whether a proof may hold the
// stranger; proofs go on until enough of them straddled one, so a run where
// the swaps never met a proof cannot pass for one that showed the
// comparison at work, and until one proof held the item, so a run where
// every quiet look fell on the stranger cannot pass for one where proofs
// still pass.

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

// Proofs that straddled a swap (saw one entry under the name, then held
// the other): about half of them held the stranger, and each of those would
// pass without the comparison. Where the two threads run side by side, one
// proof in ten or so straddles a swap; pinned to one core, one in about ten
// thousand.
constexpr int kStraddles = 20;
// A bound on the proofs, not on the time: some thirty times what one core needs.
constexpr int kMostProofs = 5'000'000;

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
    int proofs = 0;
    int proven = 0;
    int straddled = 0;
    int stranger = 0;
    for (; proofs < kMostProofs && (straddled < kStraddles || proven == 0); ++proofs) {
        // The entry is asked about only once the held one is what the name showed.
        bool asked = false;
        const auto entry = proveEntry(dir.get(), "položka", [&](const FileInfo& shown) {
            asked = true;
            return shown.identity == item;
        });
        if (!entry) {
            if (!asked && errno == ESTALE) ++straddled;
            continue;
        }
        ++proven;
        if (openedIdentity(entry->held.get()) != item || entry->info.identity != item) ++stranger;
    }
    stop = true;
    swapper.join();

    EXPECT_EQ(stranger, 0) << "proofs that held the stranger, of " << proven << " passed, " << swaps << " swaps";
    EXPECT_GE(straddled, kStraddles) << "the swaps met too few of " << proofs << " proofs to show anything";
    EXPECT_GT(proven, 0) << "no proof held the item";
}

} // namespace
} // namespace velmora
