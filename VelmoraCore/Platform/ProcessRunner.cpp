#include "Platform/ProcessRunner.h"

#include "Platform/StartFailure.h"
#include "Platform/UniqueFd.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <expected>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>

extern char** environ;

namespace velmora {
namespace {

// Each maximal ill-formed subpart becomes one U+FFFD, the Unicode
// recommendation that Foundation's decoding follows as well.
std::string decodedUtf8(std::string_view bytes) {
    constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string text;
    text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            text.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        }
        std::size_t valid = length == 0 ? 0 : 1;
        while (valid > 0 && valid < length && i + valid < bytes.size()) {
            const auto byte = static_cast<unsigned char>(bytes[i + valid]);
            const bool inRange = valid == 1 ? (byte >= low && byte <= high) : (byte >= 0x80 && byte <= 0xBF);
            if (!inRange) break;
            ++valid;
        }
        if (length != 0 && valid == length) {
            text.append(bytes.substr(i, length));
            i += length;
        } else {
            text.append(kReplacement);
            i += valid == 0 ? 1 : valid;
        }
    }
    return text;
}

RunResult startFailure(const std::string& executable, int error) { return {-1, startFailureText(executable, error)}; }

// What the keeper tells the runner, one message per write (short enough to
// arrive whole through a pipe).
struct KeeperReport {
    enum Kind : std::int32_t { started = 1, notStarted = 2, ended = 3 };
    std::int32_t kind = 0;
    std::int32_t value = 0;  // the errno of notStarted, the wait status of ended
};

// The runner's verdict once it has what it needs: leave the descendants
// (the run ended in time) or end every one of them.
constexpr char kLeave = 'L';
constexpr char kEndAll = 'K';

// Everything the keeper needs, made before the fork: after it, in a copy of a
// process that may have other threads, only async-signal-safe calls may run,
// so nothing is allocated there.
struct KeeperSetup {
    const char* executable;
    char* const* argv;
    char* const* envp;
    int output;   // the pipe's writing end, for the program's stdout and stderr
    int verdict;  // the runner's verdict arrives here; its end of file means the runner is gone
    int report;   // KeeperReport messages go back here
};

void sendReport(int fd, KeeperReport::Kind kind, std::int32_t value) {
    const KeeperReport report{kind, value};
    while (::write(fd, &report, sizeof(report)) < 0 && errno == EINTR) {
    }
}

// Closes every descriptor from 3 on except the `keep` ones.
void closeAllBut(std::array<int, 3> keep) {
    std::ranges::sort(keep);
    unsigned first = STDERR_FILENO + 1;
    for (const int fd : keep) {
        if (static_cast<unsigned>(fd) > first) ::close_range(first, static_cast<unsigned>(fd) - 1, 0);
        first = std::max(first, static_cast<unsigned>(fd) + 1);
    }
    ::close_range(first, ~0U, 0);
}

// The program's side of the fork: a process group of its own, standard input
// from /dev/null, both outputs into the pipe, no other descriptor, default
// signal handling; then the program. A failure before exec goes to `failure`
// as its errno.
[[noreturn]] void startProgram(const KeeperSetup& setup, int failure) {
    const auto fail = [&failure] {
        const int error = errno;
        while (::write(failure, &error, sizeof(error)) < 0 && errno == EINTR) {
        }
        ::_exit(127);
    };
    if (::setpgid(0, 0) != 0) fail();
    if (::dup2(setup.output, STDOUT_FILENO) < 0 || ::dup2(setup.output, STDERR_FILENO) < 0) fail();
    const int empty = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (empty < 0 || ::dup2(empty, STDIN_FILENO) < 0) fail();
    // The failure pipe moves to 3 (close-on-exec) so one call can close everything above it.
    constexpr int kFailureFd = STDERR_FILENO + 1;
    if (failure != kFailureFd) {
        if (::dup3(failure, kFailureFd, O_CLOEXEC) < 0) fail();
        failure = kFailureFd;
    }
    if (::close_range(kFailureFd + 1, ~0U, 0) != 0) fail();
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        if (signal != SIGKILL && signal != SIGSTOP) (void)::sigaction(signal, &standard, nullptr);
    sigset_t none;
    ::sigemptyset(&none);
    if (::sigprocmask(SIG_SETMASK, &none, nullptr) != 0) fail();
    ::execve(setup.executable, setup.argv, setup.envp);
    fail();
    ::_exit(127);
}

// The process id a /proc entry's name stands for; 0 for any other entry.
pid_t pidNamed(const char* name) {
    pid_t pid = 0;
    for (const char* c = name; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9' || pid > 100'000'000) return 0;
        pid = pid * 10 + (*c - '0');
    }
    return pid;
}

// The parent of the process /proc lists under `name`, or 0. Its stat line
// reads "pid (command) state ppid ...", and the command may hold anything,
// so the parent is read after the line's last ')'.
pid_t parentOf(int proc, const char* name) {
    std::array<char, 32> path{};
    std::size_t length = 0;
    for (const char* c = name; *c != '\0' && length < 20; ++c) path[length++] = *c;
    for (const char* c = "/stat"; *c != '\0'; ++c) path[length++] = *c;
    const int fd = ::openat(proc, path.data(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    std::array<char, 512> line{};
    const ssize_t got = ::read(fd, line.data(), line.size() - 1);
    ::close(fd);
    if (got <= 0) return 0;
    const char* commandEnd = nullptr;
    for (ssize_t i = 0; i < got; ++i)
        if (line[static_cast<std::size_t>(i)] == ')') commandEnd = line.data() + i;
    if (commandEnd == nullptr || commandEnd + 4 >= line.data() + got) return 0;
    pid_t parent = 0;
    for (const char* c = commandEnd + 4; *c >= '0' && *c <= '9'; ++c) parent = parent * 10 + (*c - '0');
    return parent;
}

// SIGKILL to every process whose parent is the calling one; the number sent,
// or -1 when the process table cannot be read. Only plain system calls,
// since this runs in the keeper.
int killOwnChildren() {
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0) return -1;
    const pid_t self = ::getpid();
    int killed = 0;
    alignas(8) std::array<char, 8192> entries;
    for (;;) {
        const long size = ::syscall(SYS_getdents64, proc, entries.data(), entries.size());
        if (size <= 0) break;
        // Each record: inode (8 bytes), offset (8), its own length (2), type (1), the name.
        for (long at = 0; at < size;) {
            const char* record = entries.data() + at;
            unsigned short length = 0;
            std::memcpy(&length, record + 16, sizeof(length));
            at += length;
            const char* name = record + 19;
            const pid_t pid = pidNamed(name);
            if (pid > 0 && parentOf(proc, name) == self) {
                ::kill(pid, SIGKILL);
                ++killed;
            }
        }
    }
    ::close(proc);
    return killed;
}

// Ends the program and every descendant it left. The keeper is a subreaper,
// so each descendant whose parent dies becomes its child: killing the own
// children round by round, and reaping them, reaches the whole tree, even
// what left the program's group or session. Reaping is what makes them gone
// rather than zombies. Answers the program's wait status when it is reaped here.
void endEveryDescendant(pid_t program, bool& programEnded, int& programStatus) {
    ::kill(-program, SIGKILL);
    ::kill(program, SIGKILL);
    // Each round takes at least one child, so this bound is only against a
    // tree that keeps growing faster than it dies.
    for (int round = 0; round < 100'000; ++round) {
        const int killed = killOwnChildren();
        int status = 0;
        // Without any child listed, a child may still appear (an orphan
        // handed over just now): look without waiting, then look again.
        const pid_t reaped = ::waitpid(-1, &status, killed > 0 ? 0 : WNOHANG);
        if (reaped < 0) {
            if (errno == EINTR) continue;
            return;  // ECHILD: nothing left
        }
        if (reaped == program && !programEnded) {
            programEnded = true;
            programStatus = status;
        }
        if (reaped == 0) {
            if (killed < 0) return;  // no process table: what stays out of reach stays
            const timespec pause{0, 1'000'000};
            ::nanosleep(&pause, nullptr);
        }
    }
}

// The keeper: a small process between the runner and its program that
// adopts every orphaned descendant, so that at the run's limit the whole
// tree can be ended. It reports the program's start and end, then waits for
// the runner's verdict; if the runner goes away without one, it ends the tree.
[[noreturn]] void runKeeper(const KeeperSetup& setup) {
    sigset_t all;
    ::sigfillset(&all);
    ::sigprocmask(SIG_SETMASK, &all, nullptr);
    closeAllBut({setup.output, setup.verdict, setup.report});
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        sendReport(setup.report, KeeperReport::notStarted, errno);
        ::_exit(0);
    }
    std::array<int, 2> failure{};
    if (::pipe2(failure.data(), O_CLOEXEC) != 0) {
        sendReport(setup.report, KeeperReport::notStarted, errno);
        ::_exit(0);
    }
    const pid_t program = ::fork();
    if (program == 0) {
        ::close(failure[0]);
        startProgram(setup, failure[1]);
    }
    const int forkError = errno;
    ::close(setup.output);
    ::close(failure[1]);
    if (program < 0) {
        sendReport(setup.report, KeeperReport::notStarted, forkError);
        ::_exit(0);
    }
    int startError = 0;
    ssize_t got = 0;
    do {
        got = ::read(failure[0], &startError, sizeof(startError));
    } while (got < 0 && errno == EINTR);
    if (got == sizeof(startError)) {
        while (::waitpid(program, nullptr, 0) < 0 && errno == EINTR) {
        }
        sendReport(setup.report, KeeperReport::notStarted, startError);
        ::_exit(0);
    }
    sendReport(setup.report, KeeperReport::started, 0);

    // Without a process descriptor, look every 100 ms whether the program ended.
    const int process = static_cast<int>(::syscall(SYS_pidfd_open, program, 0));
    bool ended = false;
    int status = 0;
    for (;;) {
        std::array<pollfd, 2> waits{pollfd{setup.verdict, POLLIN, 0}, pollfd{process, POLLIN, 0}};
        const bool watchProgram = !ended && process >= 0;
        (void)::poll(waits.data(), watchProgram ? 2 : 1, !ended && process < 0 ? 100 : -1);
        if (!ended && ::waitpid(program, &status, WNOHANG) == program) {
            ended = true;
            sendReport(setup.report, KeeperReport::ended, status);
        }
        if (waits[0].revents == 0) continue;
        char verdict = 0;
        ssize_t read = 0;
        do {
            read = ::read(setup.verdict, &verdict, 1);
        } while (read < 0 && errno == EINTR);
        if (read == 1 && verdict == kLeave) ::_exit(0);
        break;
    }
    const bool endedBefore = ended;
    endEveryDescendant(program, ended, status);
    if (ended && !endedBefore) sendReport(setup.report, KeeperReport::ended, status);
    ::_exit(0);
}

// What the pipe gave before it closed or the run met one of its limits.
struct Collected {
    std::string bytes;
    bool timedOut = false;
    bool cut = false;
};

// Milliseconds left until `deadline` for poll(), rounded up so that the
// last wait ends at the deadline rather than just before it.
int millisecondsUntil(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, std::numeric_limits<int>::max()));
}

// Waits for `fd` to become readable; false when the deadline came first.
bool readableBefore(int fd, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        pollfd entry{fd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, millisecondsUntil(deadline));
        if (ready > 0) return true;
        if (ready == 0) return false;
        if (errno != EINTR) return true;  // let the read report what is wrong
    }
}

// Reads the non-blocking `fd` until every writer has closed it, the
// deadline passes or the output passes the cap.
Collected collect(int fd, std::chrono::steady_clock::time_point deadline, std::size_t cap) {
    Collected collected;
    std::array<char, 16384> buffer;
    for (;;) {
        const ssize_t count = ::read(fd, buffer.data(), buffer.size());
        if (count > 0) {
            const auto size = static_cast<std::size_t>(count);
            const std::size_t room = cap - collected.bytes.size();
            collected.bytes.append(buffer.data(), std::min(size, room));
            if (size > room) {
                collected.cut = true;
                return collected;
            }
        } else if (count == 0) {
            return collected;
        } else if (errno == EAGAIN) {
            if (!readableBefore(fd, deadline)) {
                collected.timedOut = true;
                return collected;
            }
        } else if (errno != EINTR) {
            return collected;
        }
    }
}

// The keeper's next report; nothing when it ended without one or, with a
// deadline, when the deadline came first.
std::optional<KeeperReport> nextReport(int fd, std::optional<std::chrono::steady_clock::time_point> deadline) {
    if (deadline && !readableBefore(fd, *deadline)) return std::nullopt;
    KeeperReport report;
    ssize_t read = 0;
    do {
        read = ::read(fd, &report, sizeof(report));
    } while (read < 0 && errno == EINTR);
    if (read != sizeof(report)) return std::nullopt;
    return report;
}

// A pipe whose two ends are close-on-exec: [0] reads, [1] writes.
std::expected<std::array<UniqueFd, 2>, int> makePipe() {
    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) return std::unexpected(errno);
    return std::array<UniqueFd, 2>{UniqueFd{ends[0]}, UniqueFd{ends[1]}};
}

// The same as a socket pair, so that writing to a keeper that is gone
// answers EPIPE instead of raising SIGPIPE in the caller's process.
std::expected<std::array<UniqueFd, 2>, int> makeChannel() {
    std::array<int, 2> ends{};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()) != 0) return std::unexpected(errno);
    return std::array<UniqueFd, 2>{UniqueFd{ends[0]}, UniqueFd{ends[1]}};
}

} // namespace

RunResult systemRunner(const std::string& executable, const std::vector<std::string>& arguments,
                       const RunLimits& limits) {
    const auto deadline = std::chrono::steady_clock::now() + limits.timeLimit;
    auto output = makePipe();
    auto verdict = makeChannel();
    auto reports = makePipe();
    for (const auto* pipe : {&output, &verdict, &reports})
        if (!*pipe) return startFailure(executable, pipe->error());
    UniqueFd& readEnd = (*output)[0];
    // Only our end waits without blocking: the flag belongs to the open pipe,
    // and the program's end must block as programs expect.
    const int flags = ::fcntl(readEnd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(readEnd.get(), F_SETFL, flags | O_NONBLOCK) != 0) return startFailure(executable, errno);

    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(executable.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const KeeperSetup setup{executable.c_str(), argv.data(), environ, (*output)[1].get(), (*verdict)[0].get(),
                            (*reports)[1].get()};

    const pid_t keeper = ::fork();
    if (keeper < 0) return startFailure(executable, errno);
    if (keeper == 0) runKeeper(setup);
    // Only the program may hold the writing end, or the read below never sees its end.
    (*output)[1].reset();
    (*verdict)[0].reset();
    (*reports)[1].reset();
    const auto reapKeeper = [keeper] {
        while (::waitpid(keeper, nullptr, 0) < 0 && errno == EINTR) {
        }
    };

    const auto start = nextReport((*reports)[0].get(), std::nullopt);
    if (!start || start->kind != KeeperReport::started) {
        reapKeeper();
        return startFailure(executable, start ? start->value : ECHILD);
    }
    const Collected collected = collect(readEnd.get(), deadline, limits.outputCap);
    // A program still writing after a failed read gets EPIPE instead of blocking our wait.
    readEnd.reset();

    // In time, the program's end is all that is left to wait for, and
    // whatever it left running on its own stays. At a limit, the keeper ends
    // the whole tree, whatever session or group its parts moved to.
    std::optional<KeeperReport> end;
    if (!collected.timedOut && !collected.cut) end = nextReport((*reports)[0].get(), deadline);
    const char decision = end ? kLeave : kEndAll;
    while (::send((*verdict)[1].get(), &decision, 1, MSG_NOSIGNAL) < 0 && errno == EINTR) {
    }
    if (!end) end = nextReport((*reports)[0].get(), std::nullopt);
    reapKeeper();

    RunResult result{-1, decodedUtf8(collected.bytes)};
    if (collected.cut) {
        result.status = SIGKILL;
    } else if (end && end->kind == KeeperReport::ended) {
        if (WIFEXITED(end->value)) result.status = WEXITSTATUS(end->value);
        else if (WIFSIGNALED(end->value)) result.status = WTERMSIG(end->value);
    }
    return result;
}

} // namespace velmora
