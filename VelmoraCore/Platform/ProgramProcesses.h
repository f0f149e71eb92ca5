// ProgramProcesses.h: the processes that run a given program, and starting
// one of them detached.
//
// A process runs a program when the kernel reports the program's file as its
// executable, or, for a script started through its "#!" line, when the
// process runs that line's interpreter (for "/usr/bin/env name", env itself
// or the program it looks up) with the script's path as its first or second
// argument. A process counts only when it also carries the given mark in the
// environment it was started with, as launchd marks each job's processes with
// XPC_SERVICE_NAME: a shell of the user's own that happens to run the same
// program is never taken for a job. Each listing is a snapshot: a process
// can end, and its identifier be reused, at any moment (JobProcesses.h ends a
// job's processes safely). startDetached() leaves the caller neither the
// parent nor the session of what it starts. Nothing here throws.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace velmora {

// The search path launchd gives its jobs; a bare program name is looked up
// here, never in the caller's environment.
inline constexpr const char* kJobSearchPath = "/usr/bin:/bin:/usr/sbin:/sbin";

// A program as a job names it, with the files a process running it shows.
struct ProgramIdentity {
    std::string path;                       // absolute, as the job gives it or as found on kJobSearchPath
    std::string file;                       // `path` with every link resolved
    std::vector<std::string> interpreters;  // what a script's "#!" line runs, links resolved
};

// Nothing for an empty name or a bare name not found on kJobSearchPath.
[[nodiscard]] std::optional<ProgramIdentity> programIdentity(const std::string& program);

// An environment entry, "NAME=value", that a process must carry.
using EnvironmentMark = std::string;

// The processes of effective user `user` that run the program with the mark, by identifier.
[[nodiscard]] std::vector<std::int32_t> processesRunning(const ProgramIdentity& program, const EnvironmentMark& mark,
                                                         std::uint32_t user);

// Whether the process runs the program with the mark, whoever it runs as.
[[nodiscard]] bool runsProgram(std::int32_t pid, const ProgramIdentity& program, const EnvironmentMark& mark);

// The environment the process was started with, one "NAME=value" entry each;
// empty when it cannot be read.
[[nodiscard]] std::vector<std::string> processEnvironment(std::int32_t pid);

// A program and the mark its processes must carry.
struct MarkedProgram {
    ProgramIdentity program;
    EnvironmentMark mark;
};

// processesRunning() for each entry, in the same order, from one reading of
// the process table: the cost grows with the processes plus the entries,
// not with their product.
[[nodiscard]] std::vector<std::vector<std::int32_t>> processesRunningEach(const std::vector<MarkedProgram>& wanted,
                                                                          std::uint32_t user);

// Starts `arguments` (the first is the name the program sees) from the
// program's path in a session of its own, in "/", with standard input and
// outputs on /dev/null, no other descriptor of ours, default signal handling
// and the caller's environment with the mark set. Returns once the program
// runs, with its identifier, or with the error that kept it from starting;
// a mark holding a NUL is refused (EINVAL), as the environment would carry
// only its part before the NUL, another mark.
[[nodiscard]] std::expected<std::int32_t, std::error_code> startDetached(const ProgramIdentity& program,
                                                                        const std::vector<std::string>& arguments,
                                                                        const EnvironmentMark& mark);

} // namespace velmora
