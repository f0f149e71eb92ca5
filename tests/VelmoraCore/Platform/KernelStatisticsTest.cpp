/*
 * Feeds hand-written copies of Linux's /proc files to the readers of memory, processor, pressure
 * and process figures and compares the exact results. The readers take the folder to look in as an
 * argument, so the KernelFiles fixture can pass its throw-away tree instead of the real one.
 * Damaged or absent files must give zeros or no value, depending on the reader. Two tests read the
 * running system and check only what holds on any machine.
 */
#include "Platform/KernelStatistics.h"
#include "Platform/ProcessDetails.h"
#include "Support/ThrowawayTree.h"

#include <unistd.h>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using Ticks = std::array<std::uint32_t, 4>;

class KernelFiles : public test::ThrowawayTree {
protected:
    std::string root() const { return m_root.string(); }
};

TEST_F(KernelFiles, MemoryFiguresFollowMeminfo) {
    write("meminfo",
          "MemTotal:       24682084 kB\n"
          "MemFree:        18888976 kB\n"
          "MemAvailable:   23125368 kB\n"
          "Buffers:           16248 kB\n"
          "Cached:          4360020 kB\n"
          "SwapTotal:       2097148 kB\n"
          "SwapFree:        1048572 kB\n"
          "Zswap:             65536 kB\n"
          "Shmem:             12656 kB\n"
          "HugePages_Total:       0\n");
    // Used memory is the total less MemAvailable, 1,556,716 kB, so MemFree plays no part. Cached
    // adds Buffers and takes off Shmem, which the kernel counts as cached although it can't simply
    // be dropped: 4,363,612 kB. The LL suffixes matter because the byte counts don't fit into 32
    // bits.
    EXPECT_EQ(readMemoryFigures(root()), (MemoryFigures{.total = 24682084LL * 1024,
                                                        .used = (24682084LL - 23125368) * 1024,
                                                        .compressed = 65536LL * 1024,
                                                        .cached = (4360020LL + 16248 - 12656) * 1024,
                                                        .swap = (2097148LL - 1048572) * 1024}));
}

TEST_F(KernelFiles, MemoryFiguresOfAPoorFileAreZeroNeverNegative) {
    EXPECT_EQ(readMemoryFigures(root()), MemoryFigures{}) << "no file";

    // No MemAvailable (an old kernel), no Zswap, more Shmem than Cached, a
    // torn last line and a value too large for bytes.
    write("meminfo",
          "MemTotal:       1000 kB\n"
          "Cached:           10 kB\n"
          "Shmem:            50 kB\n"
          "SwapTotal:  99999999999999999999 kB\n"
          "SwapFree:         0 kB\n"
          "Buffers: 12 MB\n"
          "MemAvail");
    // Only the total survives. Cached would be 10 - 50 = -40 kB and is held at zero, the swap
    // total doesn't fit into 64 bits, and without MemAvailable the used figure stays zero instead
    // of becoming the whole total.
    EXPECT_EQ(readMemoryFigures(root()), (MemoryFigures{.total = 1000 * 1024}));
}

TEST_F(KernelFiles, CpuTicksFoldLinuxStatesIntoFour) {
    write("stat",
          "cpu  100 20 300 4000 50 6 7 8 9 10\n"
          "cpu0 1 2 3 4 5 6 7 8 9 10\n"
          "intr 12345 0 0\n");
    // user, system + irq + softirq + steal, idle + iowait, nice.
    EXPECT_EQ(readCpuTicks(root()), (Ticks{100, 321, 4050, 20}));

    // 4294967301 is 2^32 + 5, so 5 remains. The file's order is user, nice, system, idle, which is
    // why the 0 in second place ends up last.
    write("stat", "cpu  4294967301 0 5 7\n");
    EXPECT_EQ(readCpuTicks(root()), (Ticks{5, 5, 7, 0})) << "low 32 bits of an old kernel's four counters";
}

TEST_F(KernelFiles, CpuTicksOfAPoorFileAreZero) {
    EXPECT_EQ(readCpuTicks(root()), Ticks{}) << "no file";
    // In turn: too few counters, a counter that is no number, a line for one core without the line
    // for the whole machine, and an empty file. One bad counter voids all four.
    for (const char* text : {"cpu  1 2 3\n", "cpu  1 2 x 4\n", "cpu0 1 2 3 4\n", ""}) {
        write("stat", text);
        EXPECT_EQ(readCpuTicks(root()), Ticks{}) << text;
    }
}

// A null file means that none is written, which differs from an empty one; a level without a value
// means that the pressure can't be told.
struct PressureCase {
    const char* file;
    std::optional<std::int32_t> level;
    const char* rule;
};

// GoogleTest finds this by name and prints the rule for a failed row instead of the struct's raw
// bytes.
void PrintTo(const PressureCase& c, std::ostream* out) { *out << c.rule; }

class PressureLevel : public KernelFiles, public ::testing::WithParamInterface<PressureCase> {};

TEST_P(PressureLevel, FollowsTheShareOfStalledTime) {
    const PressureCase& c = GetParam();
    if (c.file) write("pressure/memory", c.file);
    EXPECT_EQ(readPressureLevel(root()), c.level) << c.rule;
}

// The rows sit at the limits: 9.99 is still normal and 10.00 a warning on the some line, while
// 10.00 on the full line is critical. The 50.00 in the second row would raise the level if the
// minute's average counted. A missing full line is tolerated, a missing some line is not.
INSTANTIATE_TEST_SUITE_P(Rules, PressureLevel, ::testing::Values(
    PressureCase{"some avg10=0.00 avg60=0.00 avg300=0.00 total=0\n"
                 "full avg10=0.00 avg60=0.00 avg300=0.00 total=0\n", 1, "quiet is normal"},
    PressureCase{"some avg10=9.99 avg60=50.00 avg300=0.00 total=0\n"
                 "full avg10=9.99 avg60=50.00 avg300=0.00 total=0\n", 1, "only the last ten seconds count"},
    PressureCase{"some avg10=10.00 avg60=0.00 avg300=0.00 total=0\n"
                 "full avg10=2.50 avg60=0.00 avg300=0.00 total=0\n", 2, "some at 10 is a warning"},
    PressureCase{"some avg10=35.10 avg60=0.00 avg300=0.00 total=0\n"
                 "full avg10=10.00 avg60=0.00 avg300=0.00 total=0\n", 4, "full at 10 is critical"},
    PressureCase{"some avg10=12.00 avg60=0.00 avg300=0.00 total=0\n", 2, "no full line"},
    PressureCase{nullptr, std::nullopt, "no file (no pressure stall information)"},
    PressureCase{"", std::nullopt, "empty file"},
    PressureCase{"full avg10=50.00 avg60=0.00 avg300=0.00 total=0\n", std::nullopt, "no some line"},
    PressureCase{"some avg10=abc avg60=0.00 avg300=0.00 total=0\n", std::nullopt, "no number"}));

TEST_F(KernelFiles, RunningSystemGivesFigures) {
    const MemoryFigures memory = readMemoryFigures(kProcRoot);
    EXPECT_GT(memory.total, 0);
    EXPECT_LE(memory.used, memory.total);
    const Ticks ticks = readCpuTicks(kProcRoot);
    EXPECT_NE(ticks, Ticks{});
}

TEST_F(KernelFiles, ProcessDetailsFromItsFiles) {
    // The name itself contains closing parentheses, so it ends at the last one in the line;
    // stopping at the first would give just "a".
    write("42/stat", "42 (a) b) c) S 1 42 42 0 -1 4194560\n");
    // Of the four Uid numbers the second, the effective user, is the one expected: 502, not the
    // real user 501.
    write("42/status", "Name:\ta) b) c\nUid:\t501\t502\t502\t502\nGid:\t20\t20\t20\t20\n");
    write("42/smaps_rollup",
          "55d0-7ffe ---p 00000000 00:00 0                          [rollup]\n"
          "Rss:                1680 kB\n"
          "Private_Dirty:       108 kB\n"
          "Swap:                 64 kB\n"
          "SwapPss:              32 kB\n");
    // The footprint is Private_Dirty plus SwapPss, 140 kB or 143,360 bytes. Rss and Swap also
    // count shared pages, so they are left out.
    EXPECT_EQ(processFootprint(42, root()), (108 + 32) * 1024);
    EXPECT_EQ(processDetails(42, root()), (ProcessDetails{42, "a) b) c", 502, (108 + 32) * 1024}));

    write("2/stat", "2 (kthreadd) S 0 0 0 0 -1 2129984\n");
    write("2/status", "Name:\tkthreadd\nUid:\t0\t0\t0\t0\n");
    // An empty file counts as zero memory, whereas process 7 below has no such file and gets no
    // footprint at all. The details show 0 in both cases.
    write("2/smaps_rollup", "");
    EXPECT_EQ(processDetails(2, root()), (ProcessDetails{2, "kthreadd", 0, 0})) << "a kernel thread holds nothing";

    write("7/stat", "7 (hidden) S 1\n");
    // There is no Name line here, so the expected "hidden" can only come from the stat file.
    write("7/status", "Uid:\t1000\t1000\t1000\t1000\n");
    EXPECT_EQ(processFootprint(7, root()), std::nullopt) << "memory of another user's process is closed";
    EXPECT_EQ(processDetails(7, root()), (ProcessDetails{7, "hidden", 1000, 0}));

    // Process 8 has no parentheses around its name, 9 has no Uid line, 10 has no files, and 0 and
    // -1 are no process ids. Each makes the whole answer empty, unlike missing memory figures.
    write("8/stat", "8 broken S 1\n");
    write("8/status", "Uid:\t1000\t1000\t1000\t1000\n");
    write("9/stat", "9 (fine) S 1\n");
    write("9/status", "Name:\tfine\n");
    for (const std::int32_t pid : {8, 9, 10, 0, -1})
        EXPECT_EQ(processDetails(pid, root()), std::nullopt) << pid;
}

TEST_F(KernelFiles, DetailsOfThisProcess) {
    const auto details = processDetails(static_cast<std::int32_t>(::getpid()));
    ASSERT_TRUE(details);
    EXPECT_EQ(details->user, ::geteuid());
    // The expected name is exactly 15 characters long, so a test program with a longer name that
    // begins this way would pass as well.
    EXPECT_EQ(details->name, "VelmoraCoreTest") << "the kernel keeps 15 bytes of the name";
    EXPECT_GT(details->footprint, 0);
}

} // namespace
} // namespace velmora
