/*
 * Checks when a Lifetime tells the helper to end: after idling longer than its limit with no
 * connection open, or once its executable is no longer the file it was given. The fixture's make()
 * hands Lifetime a callback that reads m_now, so a test lets time pass by adding to m_now between
 * calls to tick(). The last test needs the real clock instead, and shifts it with a time namespace
 * inside a forked child.
 */
#include "Lifetime.h"
#include "Support/ThrowawayTree.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace velmora {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Moves this process into a new time namespace whose boot clock is `slept`
// ahead of the monotonic clock: to the process, exactly as if the machine had
// been suspended that long. The process must have a single thread. False
// where time namespaces are not available.
bool sleepTheMachine(std::chrono::seconds slept) {
    // unshare() puts only future children into the new namespace, not the caller. That gap is
    // needed: the kernel takes offsets only while no process is inside yet.
    if (::unshare(CLONE_NEWTIME) != 0) return false;
    // Seconds, then nanoseconds: one hour gives "boottime 3600 0".
    const std::string offsets = "boottime " + std::to_string(slept.count()) + " 0\n";
    const int file = ::open("/proc/self/timens_offsets", O_WRONLY | O_CLOEXEC);
    const bool written = file >= 0 && ::write(file, offsets.data(), offsets.size()) == static_cast<ssize_t>(offsets.size());
    if (file >= 0) ::close(file);
    const int space = ::open("/proc/self/ns/time_for_children", O_RDONLY | O_CLOEXEC);
    // The namespace is entered only once its offset is fully written, so a failed write never
    // passes for a sleep of zero.
    const bool joined = written && space >= 0 && ::setns(space, CLONE_NEWTIME) == 0;
    if (space >= 0) ::close(space);
    return joined;
}

class LifetimeRules : public test::ThrowawayTree {
protected:
    void SetUp() override {
        ThrowawayTree::SetUp();
        m_executable = write("bin/VelmoraHelper", "program");
    }

    Lifetime make(std::chrono::milliseconds idleLimit = 120s) {
        // The callback captures the fixture, so the Lifetime must not outlive it.
        return Lifetime(m_executable, idleLimit, [this] { return m_now; });
    }

    std::string m_executable;
    Lifetime::Instant m_now{std::chrono::hours(1000)};
};

TEST_F(LifetimeRules, EndsOnlyWhenIdleLongerThanTheLimit) {
    Lifetime life = make();
    EXPECT_FALSE(life.tick());
    m_now += 120s;
    EXPECT_FALSE(life.tick()) << "exactly the limit is not more than it";
    m_now += 1ms;
    EXPECT_TRUE(life.tick());
}

TEST_F(LifetimeRules, AnOpenConnectionKeepsItAliveAndClosingRestartsTheClock) {
    Lifetime life = make();
    ASSERT_TRUE(life.connectionOpened());
    ASSERT_TRUE(life.connectionOpened());
    m_now += 1h;
    EXPECT_FALSE(life.tick());
    life.connectionClosed();
    m_now += 1h;
    EXPECT_FALSE(life.tick()) << "one of two connections is still open";
    life.connectionClosed();
    // Idleness is counted from the second close, so the two hours before it add nothing: 120 s is
    // still within the limit, 121 s is not.
    m_now += 120s;
    EXPECT_FALSE(life.tick()) << "idle only since the last one closed";
    m_now += 1s;
    EXPECT_TRUE(life.tick());
}

TEST_F(LifetimeRules, OnceIdlenessEndsItNoRequestIsTaken) {
    Lifetime life = make();
    m_now += 121s;
    ASSERT_TRUE(life.tick());
    EXPECT_FALSE(life.connectionOpened()) << "a request taken now would be cut off by the exit";
    EXPECT_TRUE(life.tick()) << "and the helper still ends";
}

TEST_F(LifetimeRules, TheIdleLimitIsInjected) {
    Lifetime life = make(300ms);
    m_now += 300ms;
    EXPECT_FALSE(life.tick());
    m_now += 1ms;
    EXPECT_TRUE(life.tick());
}

TEST_F(LifetimeRules, AReplacedOrMissingExecutableEndsItEvenWhileBusy) {
    struct Case {
        const char* rule;
        std::function<void(const std::string&)> change;
        bool changed;
    };
    const Case cases[] = {
        {"untouched", [](const std::string&) {}, false},
        {"rewritten in place keeps its identity", [](const std::string& p) { std::ofstream(p) << "new bytes"; }, false},
        {"replaced by a rename",
         [](const std::string& p) {
             // The temporary stream closes at the end of this statement, before the rename. The
             // bytes equal the old ones and both files exist at once, so only the file's identity
             // can differ.
             std::ofstream(p + ".new") << "program";
             fs::rename(p + ".new", p);
         },
         true},
        {"deleted", [](const std::string& p) { fs::remove(p); }, true},
    };
    for (const Case& c : cases) {
        m_executable = write(std::string("bin/") + c.rule, "program");
        Lifetime life = make();
        // With a connection open, idleness cannot be what makes tick() answer true below.
        ASSERT_TRUE(life.connectionOpened());
        c.change(m_executable);
        EXPECT_EQ(life.executableChanged(), c.changed) << c.rule;
        EXPECT_EQ(life.tick(), c.changed) << c.rule;
    }
}

TEST_F(LifetimeRules, AnExecutableThatCouldNotBeIdentifiedCountsAsReplaced) {
    EXPECT_TRUE(Lifetime("", 120s).executableChanged());
    EXPECT_TRUE(Lifetime(path("never-there"), 120s).tick());
}

TEST_F(LifetimeRules, TimeTheMachineSleptCountsAsIdle) {
    if (!test::runningAsRoot()) GTEST_SKIP() << "needs root to make a time namespace";
    constexpr int kNoTimeNamespace = 77;
    // The changed clock stays with the child, and fork() leaves it the single thread that setns()
    // needs. It leaves through _exit(), so neither gtest's reporting nor the fixture's clean-up
    // runs twice. Exit status 2 means it had ended before any sleep, 1 that the sleep did not
    // count.
    const pid_t child = ::fork();
    if (child == 0) {
        Lifetime life(m_executable, 120s);  // on the helper's own clock
        if (life.tick()) ::_exit(2);
        if (!sleepTheMachine(1h)) ::_exit(kNoTimeNamespace);
        ::_exit(life.tick() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kNoTimeNamespace) GTEST_SKIP() << "time namespaces are not available here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "an hour asleep did not count as idle";
}

} // namespace
} // namespace velmora
