// ProcessRunner.h: the one way the core and both programs start an outside program.
//
// A runner takes an executable's absolute path and its arguments, runs the
// program and answers its termination status with everything it wrote to
// standard output and standard error, interleaved as written and decoded as
// UTF-8 (invalid sequences become U+FFFD). The program reads from /dev/null,
// inherits the caller's environment and working folder and no descriptor but
// its three standard ones.
//
// Every run is bounded by its RunLimits, a time limit and an output cap. The
// program starts as the leader of a process group of its own, below a small
// keeper process that adopts every descendant whose parent ends (a child
// subreaper). When the time runs out or the output passes the cap, the
// keeper kills the program and every descendant with SIGKILL, also those
// that left the group or the session (setsid, setpgid), and reaps them, so
// nothing the run started is left when the runner returns and no descendant
// that keeps the output open can hold the caller past the limit. A run that
// ends in time leaves alone what the program deliberately left running and
// that let go of the output (a daemon it started, for instance).
//
// Code that runs programs takes a ProcessRunner so tests can play the
// program; systemRunner is the real one. A double that has no use for the
// limits may take only the path and the arguments.
#pragma once

#include <chrono>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velmora {

struct RunResult {
    // The exit status; for a program killed by a signal, the signal's number
    // (SIGKILL for a run ended at its limits, see RunLimits); -1 when the
    // program could not be started at all.
    std::int32_t status = 0;
    // The program's output, or the reason it could not be started.
    std::string output;

    friend bool operator==(const RunResult&, const RunResult&) = default;
};

inline constexpr std::chrono::milliseconds kDefaultRunTimeLimit = std::chrono::minutes(2);
inline constexpr std::size_t kDefaultRunOutputCap = 32 * 1024 * 1024;

// When the time limit passes, the group is killed and the status is what the
// program's end reports: SIGKILL when it was still running, its own status
// when it had ended and only a descendant held the output open. Output past
// the cap is cut off and the run reports SIGKILL even if the program managed
// to end first, since what it said is incomplete.
struct RunLimits {
    std::chrono::milliseconds timeLimit = kDefaultRunTimeLimit;
    std::size_t outputCap = kDefaultRunOutputCap;  // bytes
};

// A runner value: copyable, callable from any thread the wrapped callable allows.
class ProcessRunner {
public:
    ProcessRunner() = default;

    template <typename Callable>
        requires std::invocable<Callable&, const std::string&, const std::vector<std::string>&, const RunLimits&>
    ProcessRunner(Callable run) : m_run(std::move(run)) {}

    // A double that plays a program answers the same whatever the limits.
    template <typename Callable>
        requires(!std::invocable<Callable&, const std::string&, const std::vector<std::string>&, const RunLimits&> &&
                 std::invocable<Callable&, const std::string&, const std::vector<std::string>&>)
    ProcessRunner(Callable run)
        : m_run([run = std::move(run)](const std::string& executable, const std::vector<std::string>& arguments,
                                       const RunLimits&) mutable -> RunResult { return run(executable, arguments); }) {}

    RunResult operator()(const std::string& executable, const std::vector<std::string>& arguments,
                         const RunLimits& limits = {}) const {
        return m_run(executable, arguments, limits);
    }

    // False for a runner made empty: callers put the system runner in its place.
    explicit operator bool() const noexcept { return static_cast<bool>(m_run); }

private:
    std::function<RunResult(const std::string&, const std::vector<std::string>&, const RunLimits&)> m_run;
};

// Blocks the calling thread until the program has ended or the run has been
// stopped at its limits. Safe on any thread.
[[nodiscard]] RunResult systemRunner(const std::string& executable, const std::vector<std::string>& arguments,
                                     const RunLimits& limits = {});

} // namespace velmora
