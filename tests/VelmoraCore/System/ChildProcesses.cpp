/*
 * Starts real child processes and keeps the pid of each one not yet reaped in m_pids. Waiting is
 * done by polling, so no wait for a start or an end goes on without limit. A pid leaves the list
 * once it is reaped, which keeps the destructor from signalling a number the system may have given
 * to another process.
 */
#include "VelmoraCore/System/ChildProcesses.h"

#include "Platform/ProcessTable.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

extern char** environ;

namespace velmora::test {
namespace {

// With steps of 2 ms this allows 5000 tries; only the sleeps are counted, not the time spent in
// the calls between them.
constexpr auto kPatience = std::chrono::seconds(10);
constexpr auto kStep = std::chrono::milliseconds(2);

int endStatus(int status) { return WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status); }

} // namespace

ChildProcesses::~ChildProcesses() {
    for (const pid_t pid : m_pids) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

std::string ChildProcesses::copySleep(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    fs::create_directories(path.parent_path());
    fs::copy_file("/bin/sleep", path, fs::copy_options::overwrite_existing);
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    return path.string();
}

pid_t ChildProcesses::start(const std::string& program, std::optional<uid_t> uid) {
    // The argument makes sleep last 30 seconds, longer than the 10 seconds the polling loops
    // allow.
    const char* argv[] = {program.c_str(), "30", nullptr};
    pid_t pid = -1;
    if (!uid) {
        // The C library's spawn returns only after the program has replaced the child.
        if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
        m_pids.push_back(pid);
        return pid;
    }
    pid = ::fork();
    if (pid == 0) {
        // The group must change first, because after setuid gives up root the process may no
        // longer set its group. _exit skips the exit handlers and buffers copied from the parent.
        if (::setgid(*uid) != 0 || ::setuid(*uid) != 0) ::_exit(125);
        ::execv(program.c_str(), const_cast<char**>(argv));
        ::_exit(127);
    }
    if (pid < 0) return -1;
    m_pids.push_back(pid);
    // fork returns before the child has run execv, so this polls until the process table shows the
    // program. On a timeout the pid stays in the list for the destructor to kill and reap.
    for (auto waited = std::chrono::milliseconds(0); waited < kPatience; waited += kStep) {
        if (processExecutable(pid) == program) return pid;
        std::this_thread::sleep_for(kStep);
    }
    return -1;
}

bool ChildProcesses::running(pid_t pid) {
    int status = 0;
    // WNOHANG makes waitpid return 0 at once for a living child; getting the pid back means the
    // child ended and is now reaped.
    if (::waitpid(pid, &status, WNOHANG) != pid) return true;
    std::erase(m_pids, pid);
    return false;
}

int ChildProcesses::waitForEnd(pid_t pid) {
    for (auto waited = std::chrono::milliseconds(0); waited < kPatience; waited += kStep) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            std::erase(m_pids, pid);
            return endStatus(status);
        }
        std::this_thread::sleep_for(kStep);
    }
    return -1;
}

} // namespace velmora::test
