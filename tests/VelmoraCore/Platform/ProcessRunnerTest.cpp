#include "Platform/ProcessRunner.h"
#include "Platform/UniqueFd.h"
#include "Support/ThrowawayTree.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <sstream>

namespace velmora {

void PrintTo(const RunResult& result, std::ostream* out) {
    *out << "{" << result.status << ", \"" << result.output << "\"}";
}

namespace {

using test::ThrowawayTree;

RunResult shell(const std::string& script, const RunLimits& limits = {}) {
    return systemRunner("/bin/sh", {"-c", script}, limits);
}

TEST(SystemRunner, ReportsExitStatusAndInterleavedOutput) {
    EXPECT_EQ(shell("exit 7"), (RunResult{7, ""}));
    EXPECT_EQ(shell("echo one; echo two >&2; echo three"), (RunResult{0, "one\ntwo\nthree\n"}));
    EXPECT_EQ(systemRunner("/bin/echo", {"a b", "-n x", "\xC5\xBE"}), (RunResult{0, "a b -n x \xC5\xBE\n"}))
        << "arguments pass unsplit and unchanged";
}

TEST(SystemRunner, ReportsTheSignalThatKilledTheProgram) {
    EXPECT_EQ(shell("echo before; kill -TERM $$; echo after"), (RunResult{SIGTERM, "before\n"}));
    EXPECT_EQ(shell("kill -KILL $$").status, SIGKILL);
}

TEST(SystemRunner, ProgramThatCannotStartGivesMinusOneAndTheReason) {
    // The reason reaches the user's banner, so it is Czech.
    EXPECT_EQ(systemRunner("/nonexistent/launchctl", {"list"}),
              (RunResult{-1, "Program /nonexistent/launchctl tu není."}));
    EXPECT_EQ(systemRunner("/dev/null", {}), (RunResult{-1, "Program /dev/null nejde spustit: chybí oprávnění."}))
        << "not a program";
}

TEST(SystemRunner, StandardInputIsEmpty) {
    EXPECT_EQ(systemRunner("/bin/cat", {}), (RunResult{0, ""})) << "reads /dev/null, never the caller's input";
}

TEST(SystemRunner, ReplacesEachIllFormedSequence) {
    struct Case { const char* printed; const char* decoded; const char* rule; };
    const Case cases[] = {
        {"\\377 ok", "\xEF\xBF\xBD ok", "byte never valid"},
        {"a\\342\\202", "a\xEF\xBF\xBD", "truncated at the end: one replacement"},
        {"\\342\\202z", "\xEF\xBF\xBDz", "truncated before ASCII"},
        {"\\360\\200\\200", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", "overlong lead: each byte replaced"},
        {"\\355\\240\\200", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", "surrogate: each byte replaced"},
        {"\\303\\251\\360\\237\\230\\200", "\xC3\xA9\xF0\x9F\x98\x80", "valid text untouched"},
    };
    for (const Case& c : cases) EXPECT_EQ(shell(std::string("printf '") + c.printed + "'").output, c.decoded) << c.rule;
}

TEST_F(ThrowawayTree, ProgramInheritsOnlyItsStandardDescriptors) {
    // A descriptor some other code opened without O_CLOEXEC, and a pipe likewise.
    const std::string marker = write("marker");
    UniqueFd leaky{::open(marker.c_str(), O_RDONLY)};
    ASSERT_TRUE(leaky);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    UniqueFd pipeRead{ends[0]}, pipeWrite{ends[1]};

    // The shell's descriptors, listed by a child while the shell only waits
    // (a command substitution would open a pipe of the shell's own).
    const RunResult listing = shell("ls -l /proc/$$/fd");
    ASSERT_EQ(listing.status, 0) << listing.output;
    std::map<int, std::string> targets;
    std::istringstream lines(listing.output);
    for (std::string line; std::getline(lines, line);) {
        const auto arrow = line.find(" -> ");
        if (arrow == std::string::npos) continue;
        const auto number = line.rfind(' ', arrow - 1) + 1;
        targets[std::stoi(line.substr(number, arrow - number))] = line.substr(arrow + 4);
    }
    EXPECT_EQ(targets[0], "/dev/null");
    EXPECT_TRUE(targets[1].starts_with("pipe:")) << targets[1];
    EXPECT_EQ(targets[1], targets[2]) << "one pipe carries both outputs";
    for (const auto& [fd, target] : targets) {
        if (fd <= 2) continue;
        EXPECT_NE(target, marker) << "descriptor " << fd << " leaked";
        EXPECT_FALSE(target.starts_with("pipe:")) << "descriptor " << fd << " leaked: " << target;
    }
}

TEST(SystemRunner, ProgramStartsWithDefaultSignalHandling) {
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &previous), 0);
    sigset_t blocked, before;
    ::sigemptyset(&blocked);
    ::sigaddset(&blocked, SIGUSR1);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &before), 0);

    const RunResult status = systemRunner("/bin/grep", {"-E", "^Sig(Ign|Blk)", "/proc/self/status"});

    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ::sigaction(SIGPIPE, &previous, nullptr);
    ASSERT_EQ(status.status, 0) << status.output;
    std::map<std::string, unsigned long long> masks;
    std::istringstream lines(status.output);
    for (std::string name, hex; lines >> name >> hex;) masks[name] = std::stoull(hex, nullptr, 16);
    ASSERT_EQ(masks.size(), 2u) << status.output;
    // The C library keeps its own two real-time signals ignored; the classic ones must be default.
    constexpr unsigned long long kClassic = (1ULL << 31) - 1;
    EXPECT_EQ(masks["SigIgn:"] & kClassic, 0u) << "a writer whose reader has gone must still die of SIGPIPE";
    EXPECT_EQ(masks["SigBlk:"], 0u);
}

TEST(SystemRunner, ReadsLargeOutputToTheEnd) {
    const RunResult big = shell("i=0; while [ $i -lt 2000 ]; do echo 0123456789012345678901234567890123456789; "
                                "i=$((i+1)); done; echo done >&2");
    EXPECT_EQ(big.status, 0);
    EXPECT_EQ(big.output.size(), 2000u * 41u + 5u);
    EXPECT_TRUE(big.output.ends_with("done\n"));
}

// Whether a process is gone for good: not even a zombie is left, since the
// runner reaps what it ends before it returns.
bool isGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

struct LimitCase {
    const char* rule;
    const char* script;  // prints the pid of a sleeper that would outlive any test
    std::int32_t status;
};

void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.rule; }

// Each run lasts until its limit, so the first is short; the last is beyond any load.
constexpr std::chrono::milliseconds kFirstLimit{1000};
constexpr std::chrono::milliseconds kLastLimit{64'000};

class TimeLimit : public ::testing::TestWithParam<LimitCase> {};

// The script's sleeper keeps the run's output open, or its shell waits for
// it; either would hold the caller for 1000 seconds without the limit. A
// sleeper in a session of its own has left the program's group too.
TEST_P(TimeLimit, EndsEveryDescendant) {
    const LimitCase& c = GetParam();
    // What is checked happens at the deadline, once the script has started
    // its sleeper, printed its pid and, where it ends by itself, ended. How
    // long that takes is the machine's load: a run whose deadline came first
    // is run again with twice the time, so the limit decides nothing checked.
    RunResult result;
    for (std::chrono::milliseconds limit = kFirstLimit;; limit *= 2) {
        result = shell(c.script, RunLimits{.timeLimit = limit});
        const bool cutShort = std::atoi(result.output.c_str()) <= 1 || (c.status == 0 && result.status == SIGKILL);
        if (!cutShort || limit >= kLastLimit) break;
    }

    EXPECT_EQ(result.status, c.status) << result.output;
    const pid_t sleeper = std::atoi(result.output.c_str());
    ASSERT_GT(sleeper, 1) << result.output;
    EXPECT_TRUE(isGone(sleeper)) << "the sleeper " << sleeper << " outlived the run";
    if (!isGone(sleeper)) ::kill(sleeper, SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(Runs, TimeLimit, ::testing::Values(
    LimitCase{"descendantHoldsTheOutputAfterTheProgramEnds", "sleep 1000 & echo $!", 0},
    LimitCase{"programWaitsForItsDescendant", "sleep 1000 & echo $!; wait", SIGKILL},
    LimitCase{"programClosedItsOutputButRunsOn",
              "sleep 1000 >/dev/null 2>&1 & echo $!; exec >/dev/null 2>&1; wait", SIGKILL},
    LimitCase{"sessionLeaderHoldsTheOutputAfterTheProgramEnds", "setsid sleep 1000 & echo $!", 0},
    LimitCase{"sessionLeaderLetGoOfTheOutputWhileTheProgramRuns",
              "setsid sleep 1000 >/dev/null 2>&1 & echo $!; exec sleep 1000", SIGKILL},
    LimitCase{"grandchildOfASessionLeaderWhoseParentEnded",
              "setsid sh -c 'sleep 1000 & echo $!' & wait; exec sleep 1000", SIGKILL}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.rule); });

// Ended in time: what the program started to run on its own, without the
// output, is not the run's to end (a daemon it launched, for instance).
TEST(SystemRunner, ARunEndedInTimeLeavesWhatItDetached) {
    const RunResult result = shell("setsid sleep 1000 >/dev/null 2>&1 & echo $!");
    ASSERT_EQ(result.status, 0) << result.output;
    const pid_t sleeper = std::atoi(result.output.c_str());
    ASSERT_GT(sleeper, 1) << result.output;
    EXPECT_FALSE(isGone(sleeper));
    ::kill(sleeper, SIGKILL);
}

TEST(SystemRunner, CutsOutputAtTheCapAndEndsTheRun) {
    EXPECT_EQ(shell("printf abc", RunLimits{.outputCap = 3}), (RunResult{0, "abc"})) << "exactly the cap is whole";

    // Without the cap the writer would run until the time limit.
    const RunResult endless = shell("yes 0123456789", RunLimits{.outputCap = 100'000});
    EXPECT_EQ(endless.status, SIGKILL) << "an incomplete output is no success";
    EXPECT_EQ(endless.output.size(), 100'000u);
    EXPECT_TRUE(endless.output.starts_with("0123456789\n0123456789\n"));

    const RunResult ended = shell("printf 0123456789; exit 0", RunLimits{.outputCap = 4});
    EXPECT_EQ(ended, (RunResult{SIGKILL, "0123"})) << "cut even when the program ended first";
}

} // namespace
} // namespace velmora
