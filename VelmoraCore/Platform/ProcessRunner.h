// ProcessRunner.h: the one way the core and both programs start an outside program.
//
// A runner takes an executable's absolute path and its arguments, runs the
// program to its end and answers its termination status with everything it
// wrote to standard output and standard error, interleaved as written and
// decoded as UTF-8 (invalid sequences become U+FFFD). The program reads from
// /dev/null, inherits the caller's environment and working folder and no
// descriptor but its three standard ones. There is no time limit.
//
// Code that runs programs takes a ProcessRunner so tests can play the
// program; systemRunner is the real one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velmora {

struct RunResult {
    // The exit status; for a program killed by a signal, the signal's number;
    // -1 when the program could not be started at all.
    std::int32_t status = 0;
    // The program's output, or the reason it could not be started.
    std::string output;

    friend bool operator==(const RunResult&, const RunResult&) = default;
};

using ProcessRunner =
    std::function<RunResult(const std::string& executable, const std::vector<std::string>& arguments)>;

// Blocks the calling thread until the program has exited. Safe on any thread.
[[nodiscard]] RunResult systemRunner(const std::string& executable, const std::vector<std::string>& arguments);

} // namespace velmora
