/*
 * Repeats a test started as root in a child process under an unprivileged uid. asOrdinaryUser()
 * returns true where the test body should run: at once if the caller is not root, or in the child
 * once it has written a byte to the pipe. In the root process it spawns this same executable,
 * filtered to the current test, waits, reports the outcome and returns false. The child relies on
 * main() calling dropToNobodyWhenAsked() before the tests run.
 */
#include "Support/OrdinaryUser.h"

#include <fcntl.h>
#include <grp.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace velmora::test {
namespace {

// Names the descriptor on which the new process says that it ran the test.
constexpr char kRerun[] = "VELMORA_TEST_AS_NOBODY";
constexpr int kRanFd = 63;
constexpr unsigned kNobody = 65534;

// The environment of the new process: the sharding and filter variables
// would choose other tests than the one named, and the runtime folder
// belongs to root.
std::vector<std::string> rerunEnvironment() {
    std::vector<std::string> kept;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view text(*entry);
        if (text.starts_with("GTEST_") || text.starts_with("XDG_RUNTIME_DIR=") || text.starts_with(kRerun)) continue;
        kept.emplace_back(text);
    }
    kept.push_back(std::string(kRerun) + "=" + std::to_string(kRanFd));
    return kept;
}

} // namespace

bool asOrdinaryUser() {
    if (const char* ran = std::getenv(kRerun)) {
        if (::geteuid() == 0) {
            ADD_FAILURE() << "this program's main() does not call dropToNobodyWhenAsked()";
            return false;
        }
        const int fd = std::atoi(ran);
        if (::write(fd, "1", 1) != 1) ADD_FAILURE() << "cannot tell the first process that the test ran";
        ::close(fd);
        return true;
    }
    if (::geteuid() != 0) return true;

    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    std::string self = "/proc/self/exe";
    std::vector<std::string> environment = rerunEnvironment();
    std::vector<char*> argv{self.data(), const_cast<char*>(filter.c_str()), nullptr};
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    int ran[2];
    if (::pipe2(ran, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe";
        return false;
    }
    // Both pipe ends are close-on-exec; the dup2 onto kRanFd gives the child a write end that
    // survives the exec.
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, ran[1], kRanFd);
    // Empties the stdio buffers so that output printed so far comes before the child's.
    std::fflush(nullptr);
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, self.c_str(), &actions, nullptr, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(ran[1]);
    int status = 0;
    const bool ended = spawned == 0 && ::waitpid(child, &status, 0) == child;
    char byte = 0;
    // With the parent's write end closed, a child that exits without writing gives end of file
    // here instead of a read that blocks forever.
    const bool told = ::read(ran[0], &byte, 1) == 1;
    ::close(ran[0]);
    EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the run as uid " << kNobody << " failed (its output is above)";
    // A filter that matches no test can still exit with 0, so the byte is what proves the test was
    // reached.
    EXPECT_TRUE(told) << "the run as uid " << kNobody << " did not reach the test";
    return false;
}

void dropToNobodyWhenAsked() {
    if (!std::getenv(kRerun)) return;
    // Whatever the test starts must not hold the descriptor open past this process.
    (void)::fcntl(kRanFd, F_SETFD, FD_CLOEXEC);
    if (::geteuid() != 0) return;
    // The uid goes last: after setuid() the process lacks the privilege to change its groups.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
        std::perror("dropping to nobody");
        std::_Exit(125);
    }
}

} // namespace velmora::test
