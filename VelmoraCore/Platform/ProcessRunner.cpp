#include "Platform/ProcessRunner.h"

#include "Platform/StartFailure.h"
#include "Platform/UniqueFd.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <limits>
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

// The file actions and attributes of one spawn, released however the spawn ends.
class SpawnSetup {
public:
    SpawnSetup() {
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        ::posix_spawn_file_actions_destroy(&actions);
        ::posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

// Standard input from /dev/null, both outputs into the pipe, and nothing
// else: descriptors another part of the process opened without O_CLOEXEC
// are closed too. Signals start unblocked and with their default actions,
// so a caller that ignores SIGPIPE does not pass that on.
int prepare(SpawnSetup& setup, int pipeWriteEnd) {
    int rc = ::posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (rc == 0) rc = ::posix_spawn_file_actions_adddup2(&setup.actions, pipeWriteEnd, STDOUT_FILENO);
    if (rc == 0) rc = ::posix_spawn_file_actions_adddup2(&setup.actions, pipeWriteEnd, STDERR_FILENO);
    if (rc == 0) rc = ::posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
    sigset_t none;
    sigset_t all;
    ::sigemptyset(&none);
    ::sigfillset(&all);
    if (rc == 0) rc = ::posix_spawnattr_setsigmask(&setup.attributes, &none);
    if (rc == 0) rc = ::posix_spawnattr_setsigdefault(&setup.attributes, &all);
    // A group of its own, led by the child, so the run can end every descendant at once.
    if (rc == 0) rc = ::posix_spawnattr_setpgroup(&setup.attributes, 0);
    if (rc == 0)
        rc = ::posix_spawnattr_setflags(&setup.attributes,
                                        POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    return rc;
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

// Waits for the child to end, through a descriptor of the process; false
// when the deadline came first. Without such a descriptor the caller's
// waitpid blocks as it always could.
bool endsBefore(pid_t child, std::chrono::steady_clock::time_point deadline) {
    const UniqueFd process{static_cast<int>(::syscall(SYS_pidfd_open, child, 0))};
    return !process || readableBefore(process.get(), deadline);
}

} // namespace

RunResult systemRunner(const std::string& executable, const std::vector<std::string>& arguments,
                       const RunLimits& limits) {
    const auto deadline = std::chrono::steady_clock::now() + limits.timeLimit;
    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) return startFailure(executable, errno);
    UniqueFd readEnd{ends[0]};
    UniqueFd writeEnd{ends[1]};
    // Only our end waits without blocking: the flag belongs to the open pipe,
    // and the child's end must block as programs expect.
    const int flags = ::fcntl(readEnd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(readEnd.get(), F_SETFL, flags | O_NONBLOCK) != 0) return startFailure(executable, errno);

    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(executable.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t child = -1;
    {
        SpawnSetup setup;
        int rc = prepare(setup, writeEnd.get());
        if (rc == 0) rc = ::posix_spawn(&child, executable.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
        if (rc != 0) return startFailure(executable, rc);
    }
    // Only the child may hold the writing end, or the read below never sees its end.
    writeEnd.reset();
    const Collected collected = collect(readEnd.get(), deadline, limits.outputCap);
    // A child still writing after a failed read gets EPIPE instead of blocking our wait.
    readEnd.reset();

    if (collected.timedOut || collected.cut || !endsBefore(child, deadline)) {
        // The group carries the child's pid as its id and cannot be handed to
        // anyone else before the child is reaped below. The child itself is
        // killed by pid too, in case it left its group.
        ::kill(-child, SIGKILL);
        ::kill(child, SIGKILL);
    }

    int status = 0;
    pid_t waited = -1;
    do {
        waited = ::waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    RunResult result{-1, decodedUtf8(collected.bytes)};
    if (collected.cut) {
        result.status = SIGKILL;
    } else if (waited == child) {
        if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
        else if (WIFSIGNALED(status)) result.status = WTERMSIG(status);
    }
    return result;
}

} // namespace velmora
