// JobProcesses.h: the processes of a launchd job, as our launchctl lists and
// ends them.
//
// bootstrap starts a job's program in a session and process group of its own
// (startDetached() in ProgramProcesses.h), and what the program starts stays
// in that group unless it leaves it. launchd counts that group with the job
// and ends it with the job, unless the job abandons its group
// ("AbandonProcessGroup"). So the processes of a job, all of them the
// domain's user's and none that has ended and waits to be collected, are:
//  - its program's processes, those that carry its mark;
//  - every process of a group that one of those leads while it also leads
//    its session, as each that bootstrap starts does;
//  - every process of a group that leads its session but whose leader has
//    ended, once one of them carries the mark: what an ended program left
//    behind still runs as the job.
// A job that abandons its group has only its program's processes.
//
// A listing is a snapshot: a process can end, and its identifier be reused,
// at any moment. endJobProcesses() pins each process with a process
// descriptor and checks it again before it signals, so a reused identifier
// is never signalled. Nothing here throws.
#pragma once

#include "Platform/ProgramProcesses.h"

#include <chrono>
#include <cstdint>
#include <vector>

namespace velmora {

struct JobProgram {
    MarkedProgram marked;
    bool abandonsGroup = false;
};

// The processes of each job, its program's first, in the order of `jobs`;
// the process table is read twice, however many jobs there are.
[[nodiscard]] std::vector<std::vector<std::int32_t>> jobProcessesEach(const std::vector<JobProgram>& jobs,
                                                                      std::uint32_t user);
[[nodiscard]] std::vector<std::int32_t> jobProcesses(const JobProgram& job, std::uint32_t user);

// Asks every process of the job to end (SIGTERM), and so each that appears
// in its groups meanwhile, waits up to `grace` for them all to end and kills
// (SIGKILL) those left. True when none of them is left.
bool endJobProcesses(const JobProgram& job, std::uint32_t user, std::chrono::milliseconds grace);

} // namespace velmora
