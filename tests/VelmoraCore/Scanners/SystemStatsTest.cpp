/*
 * Checks the numbers shown for the machine and its processes by feeding the readers known input.
 * Kernel files are written into a throwaway tree whose root goes to SystemStats::read, and ps
 * output comes from a lambda that takes the runner's place, so most expectations are exact. CPU
 * load needs two samples: the later one is asked for its load against the earlier one. Two tests
 * use the running system instead and can only check ranges and the presence of this process.
 */
#include "Scanners/SystemStats.h"
#include "Support/ThrowawayTree.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace velmora {

// Readable failures; gtest finds these next to the types.
static void PrintTo(const ProcessUsage& p, std::ostream* out) {
    *out << p.pid << " " << p.uid << " " << p.cpu << " " << p.bytes << " '" << p.path << "'";
}

// A missing pressure prints as 0, which cannot be mistaken for a level because raw 0 maps to none.
static void PrintTo(const SystemStats& s, std::ostream* out) {
    *out << s.total << " " << s.used << " " << s.compressed << " " << s.cached << " " << s.swap << " pressure "
         << (s.pressure ? static_cast<int>(*s.pressure) : 0) << " ticks";
    for (const std::uint32_t tick : s.cpuTicks) *out << " " << tick;
}

namespace {

using Pressure = SystemStats::Pressure;

// The raw levels are 1, 2 and 4, not a run of numbers, so 3 has to give nullopt rather than the
// nearest level.
TEST(SystemStatsPressure, OnlyTheThreeKnownLevels) {
    EXPECT_EQ(SystemStats::pressureFromRawValue(1), Pressure::normal);
    EXPECT_EQ(SystemStats::pressureFromRawValue(2), Pressure::warning);
    EXPECT_EQ(SystemStats::pressureFromRawValue(4), Pressure::critical);
    for (const std::int32_t raw : {0, 3, 5, 8, -1, -4})
        EXPECT_EQ(SystemStats::pressureFromRawValue(raw), std::nullopt) << raw;
}

// Leaves the other fields at their defaults; the load cases depend on ticks alone.
SystemStats withTicks(std::vector<std::uint32_t> ticks) {
    SystemStats stats;
    stats.cpuTicks = std::move(ticks);
    return stats;
}

struct LoadCase {
    // Counters stand in the order user, system, idle, nice, so the idle one is at index 2. This
    // differs from the order in /proc/stat, where nice comes second.
    std::vector<std::uint32_t> earlier;
    std::vector<std::uint32_t> later;
    double load;
    const char* rule;
};

void PrintTo(const LoadCase& c, std::ostream* out) { *out << c.rule; }

class SystemStatsCpu : public ::testing::TestWithParam<LoadCase> {};

// The load is the growth of the three busy counters divided by the growth of all four. For "half
// idle" that is (30 + 10 + 10) / 100 = 0.5.
TEST_P(SystemStatsCpu, IsTheBusyShareOfTicks) {
    const LoadCase& c = GetParam();
    EXPECT_DOUBLE_EQ(withTicks(c.later).cpu(withTicks(c.earlier)), c.load) << c.rule;
}

// Growth is taken modulo 2^32: idle going from 4294967290 to 10 counts as 6 + 10 = 16, which
// against 16 busy ticks gives 0.5. Samples without exactly four counters, or with no growth, give
// 0 instead of an error or a division by zero.
INSTANTIATE_TEST_SUITE_P(Rules, SystemStatsCpu, ::testing::Values(
    LoadCase{{10, 20, 30, 40}, {10, 20, 30, 40}, 0, "no tick passed"},
    LoadCase{{10, 20, 30, 40}, {10, 20, 130, 40}, 0, "only idle ticks"},
    LoadCase{{10, 20, 30, 40}, {60, 70, 30, 40}, 1, "no idle ticks"},
    LoadCase{{0, 0, 0, 0}, {30, 10, 50, 10}, 0.5, "half idle"},
    LoadCase{{0, 0, 4294967290u, 0}, {16, 0, 10, 0}, 0.5, "idle wrapped past 2^32: a delta of 16"},
    LoadCase{{}, {}, 0, "samples without ticks"},
    LoadCase{{1, 2, 3}, {4, 5, 6}, 0, "three counters"},
    LoadCase{{0, 0, 0, 0}, {1, 1, 1, 1, 1}, 0, "five counters"}));

class SystemStatsRead : public test::ThrowawayTree {};

TEST_F(SystemStatsRead, OneSampleOfKernelFiles) {
    // Each amount comes from different lines: used is 8000 - 2000, cached is 500 + 100 - 50
    // because Shmem is taken off, and swap is 1000 - 400. The file counts in kB and the stats in
    // bytes, hence the factor 1024 below.
    write("meminfo",
          "MemTotal: 8000 kB\nMemAvailable: 2000 kB\nCached: 500 kB\nBuffers: 100 kB\nShmem: 50 kB\n"
          "SwapTotal: 1000 kB\nSwapFree: 400 kB\nZswap: 300 kB\n");
    write("stat", "cpu  1 2 3 4 0 0 0 0 0 0\n");
    // The "some" average of 20 over ten seconds, with "full" at 1, has to come out as a warning.
    write("pressure/memory", "some avg10=20.00 avg60=0.00 avg300=0.00 total=0\n"
                             "full avg10=1.00 avg60=0.00 avg300=0.00 total=0\n");
    const SystemStats stats = SystemStats::read(m_root.string());
    SystemStats expected;
    expected.total = 8000 * 1024;
    expected.used = 6000 * 1024;
    expected.compressed = 300 * 1024;
    expected.cached = 550 * 1024;
    expected.swap = 600 * 1024;
    expected.pressure = Pressure::warning;
    // The file's 1 2 3 4 is user, nice, system, idle; nice moves to the end.
    expected.cpuTicks = {1, 3, 4, 2};
    EXPECT_EQ(stats, expected);
}

TEST_F(SystemStatsRead, NothingReadableGivesZerosAndNoPressure) {
    SystemStats expected;
    // Unreadable ticks are four zeros, not an empty list, so the sample keeps its usual shape and
    // comparing it with itself still gives a load of 0.
    expected.cpuTicks = {0, 0, 0, 0};
    EXPECT_EQ(SystemStats::read(m_root.string()), expected);
    EXPECT_EQ(expected.cpu(expected), 0);
}

TEST(SystemStatsRunning, TwoSamplesGiveALoad) {
    const SystemStats first = SystemStats::read();
    const SystemStats second = SystemStats::read();
    EXPECT_GT(first.total, 0);
    EXPECT_EQ(second.cpuTicks.size(), 4u);
    // The samples follow each other so closely that perhaps no tick passed; a load of 0 is
    // therefore accepted.
    const double load = second.cpu(first);
    EXPECT_GE(load, 0);
    EXPECT_LE(load, 1);
}

// Answers with the given output and status 0. The runner keeps only the pointer to calls, so that
// list must outlive it.
ProcessRunner playingPs(std::string output, std::vector<std::vector<std::string>>* calls = nullptr) {
    return [output = std::move(output), calls](const std::string& executable,
                                               const std::vector<std::string>& arguments) {
        if (calls) {
            calls->push_back(arguments);
            // Puts the executable in front, so one recorded entry reads as the whole command line.
            calls->back().insert(calls->back().begin(), executable);
        }
        return RunResult{0, output};
    };
}

TEST(SystemStatsProcesses, ParsesEveryWellFormedLine) {
    std::vector<std::vector<std::string>> calls;
    // Four of these lines survive. A comma works as the decimal sign, blanks inside a path stay
    // while trailing ones go, and the last line needs no newline. Dropped are the blank line, a
    // missing command, a pid, uid or cpu that is no proper number (nan included), a size that
    // would overflow once multiplied by 1024, and a tab where a blank should separate the columns.
    const std::string output =
        "    1     0  0.0 18556 /sbin/init\n"
        "  123   501  3,5  2048 /Applications/My Tool.app/Contents/MacOS/My Tool  \n"
        "\n"
        "  124   501 12.25   16 kworker/R-rcu_gp\n"
        "  125   501  0.0  2048\n"
        "  abc   501  0.0  2048 /bin/sh\n"
        "  126    -1  0.0  2048 /bin/sh\n"
        "  127   501  x.y  2048 /bin/sh\n"
        "  128   501  nan  2048 /bin/sh\n"
        "  129   501  0.0  9223372036854775807 /bin/huge\n"
        "  130   501  0.0  2048\t/bin/tab\n"
        "  131   501 250.0 4 /usr/bin/busy";
    const std::vector<ProcessUsage> list = SystemStats::processes(playingPs(output, &calls));
    EXPECT_EQ(calls, (std::vector<std::vector<std::string>>{{"/bin/ps", "-axo", "pid=,uid=,pcpu=,rss=,comm="}}));
    // Has to be an ASSERT, since the name checks below index into the list.
    ASSERT_EQ(list, (std::vector<ProcessUsage>{
                        {1, 0, 0.0, 18556 * 1024, "/sbin/init"},
                        {123, 501, 3.5, 2'097'152, "/Applications/My Tool.app/Contents/MacOS/My Tool"},
                        {124, 501, 12.25, 16 * 1024, "kworker/R-rcu_gp"},
                        {131, 501, 250.0, 4 * 1024, "/usr/bin/busy"},
                    }));
    EXPECT_EQ(list[1].name(), "My Tool");
    // The name is whatever follows the last slash, even when the command is no path, as with this
    // kernel thread.
    EXPECT_EQ(list[2].name(), "R-rcu_gp");
    EXPECT_EQ(list[0].name(), "init");
}

TEST(SystemStatsProcesses, AFailedPsGivesWhatItPrinted) {
    const ProcessRunner missing = [](const std::string&, const std::vector<std::string>&) {
        return RunResult{-1, "No such file or directory"};
    };
    // The error text yields no process because it does not parse as a line, not because of the
    // status.
    EXPECT_TRUE(SystemStats::processes(missing).empty());

    const ProcessRunner failing = [](const std::string&, const std::vector<std::string>&) {
        return RunResult{1, "  7 0 1.0 8 /bin/x\nps: error\n"};
    };
    // Status 1 does not discard the output: the good line is kept and the error line falls out in
    // parsing.
    EXPECT_EQ(SystemStats::processes(failing), (std::vector<ProcessUsage>{{7, 0, 1.0, 8 * 1024, "/bin/x"}}));
}

TEST(SystemStatsProcesses, RealPsListsThisProcess) {
    // Minimal systems may come without ps, which says nothing about the parser.
    if (::access(std::string(kPs).c_str(), X_OK) != 0) GTEST_SKIP() << "no /bin/ps on this machine";
    const std::vector<ProcessUsage> list = SystemStats::processes(systemRunner);
    const auto self = std::ranges::find(list, static_cast<std::int32_t>(::getpid()), &ProcessUsage::pid);
    ASSERT_NE(self, list.end());
    EXPECT_EQ(self->uid, ::getuid());
    EXPECT_GT(self->bytes, 0);
}

} // namespace
} // namespace velmora
