#include "Platform/JobProcesses.h"

#include "Platform/ProcessTable.h"
#include "Platform/UniqueFd.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace velmora {
namespace {

constexpr std::chrono::seconds kJobKillWait{5};

// A process of a job and what makes it the job's, checked again once it is
// pinned: running the program (group 0), or belonging to that group.
struct JobMember {
    std::int32_t pid = 0;
    std::int32_t group = 0;
};

std::vector<std::vector<JobMember>> jobMembersEach(const std::vector<JobProgram>& jobs, std::uint32_t user) {
    std::vector<MarkedProgram> marked;
    for (const JobProgram& job : jobs) marked.push_back(job.marked);
    const std::vector<std::vector<std::int32_t>> programs = processesRunningEach(marked, user);

    std::vector<std::pair<std::int32_t, ProcessPlace>> places;
    std::unordered_map<std::int32_t, ProcessPlace> placeOf;
    for (const std::int32_t pid : processIds())
        if (const std::optional<ProcessPlace> place = processPlace(pid); place && !place->ended) {
            places.emplace_back(pid, *place);
            placeOf.emplace(pid, *place);
        }

    std::vector<std::vector<JobMember>> found(jobs.size());
    std::unordered_map<std::int32_t, std::vector<std::size_t>> jobsOfGroup;
    const auto addGroup = [&jobsOfGroup](std::int32_t group, std::size_t job) {
        std::vector<std::size_t>& owners = jobsOfGroup[group];
        if (std::ranges::find(owners, job) == owners.end()) owners.push_back(job);
    };
    std::unordered_multimap<std::string_view, std::size_t> byMark;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        for (const std::int32_t pid : programs[i]) found[i].push_back({pid, 0});
        if (jobs[i].abandonsGroup) continue;
        byMark.emplace(jobs[i].marked.mark, i);
        for (const std::int32_t pid : programs[i])
            if (const auto place = placeOf.find(pid);
                place != placeOf.end() && place->second.group == pid && place->second.session == pid)
                addGroup(pid, i);
    }
    // A group that leads its session has no other way in than from its
    // leader's own descendants: without the leader, the mark says whose it was.
    if (!byMark.empty())
        for (const auto& [pid, place] : places) {
            if (place.group != place.session || placeOf.contains(place.group) || processEffectiveUser(pid) != user)
                continue;
            for (const std::string& entry : processEnvironment(pid)) {
                const auto [first, last] = byMark.equal_range(entry);
                for (auto match = first; match != last; ++match) addGroup(place.group, match->second);
            }
        }

    for (const auto& [pid, place] : places) {
        const auto owners = jobsOfGroup.find(place.group);
        if (owners == jobsOfGroup.end() || processEffectiveUser(pid) != user) continue;
        for (const std::size_t i : owners->second)
            if (std::ranges::find(programs[i], pid) == programs[i].end()) found[i].push_back({pid, place.group});
    }
    return found;
}

// The processes of the user in any of the groups, which once were a job's:
// a group keeps its number while a process is left in it.
std::vector<JobMember> groupMembers(const std::unordered_set<std::int32_t>& groups, std::uint32_t user) {
    std::vector<JobMember> members;
    if (groups.empty()) return members;
    for (const std::int32_t pid : processIds())
        if (const auto place = processPlace(pid);
            place && !place->ended && groups.contains(place->group) && processEffectiveUser(pid) == user)
            members.push_back({pid, place->group});
    return members;
}

bool stillMember(const JobMember& member, const JobProgram& job, std::uint32_t user) {
    if (processEffectiveUser(member.pid) != user) return false;
    if (member.group == 0) return runsProgram(member.pid, job.marked.program, job.marked.mark);
    const std::optional<ProcessPlace> place = processPlace(member.pid);
    return place && place->group == member.group;
}

struct Pinned {
    std::int32_t pid = 0;
    UniqueFd process;
};

bool hasEnded(const Pinned& pinned) {
    pollfd entry{pinned.process.get(), POLLIN, 0};
    if (::poll(&entry, 1, 0) <= 0) return false;
    // Only where this process is the parent (a subreaper) is there anything
    // to collect; elsewhere the call finds no child.
    siginfo_t info{};
    ::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pinned.process.get()), &info, WEXITED | WNOHANG);
    return true;
}

// Waits until one of the processes ends; false when the deadline came first.
bool oneEndsBefore(const std::vector<Pinned>& pinned, std::chrono::steady_clock::time_point deadline) {
    std::vector<pollfd> entries;
    for (const Pinned& p : pinned) entries.push_back({p.process.get(), POLLIN, 0});
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const int ready = ::poll(entries.data(), entries.size(),
                                 static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, INT_MAX)));
        if (ready >= 0) return ready > 0;
        if (errno != EINTR) return false;
    }
}

void sendSignal(const Pinned& pinned, int signal) {
    ::syscall(SYS_pidfd_send_signal, pinned.process.get(), signal, nullptr, 0);
}

} // namespace

std::vector<std::vector<std::int32_t>> jobProcessesEach(const std::vector<JobProgram>& jobs, std::uint32_t user) {
    std::vector<std::vector<std::int32_t>> pids;
    for (const std::vector<JobMember>& members : jobMembersEach(jobs, user)) {
        std::vector<std::int32_t>& job = pids.emplace_back();
        for (const JobMember& member : members) job.push_back(member.pid);
    }
    return pids;
}

std::vector<std::int32_t> jobProcesses(const JobProgram& job, std::uint32_t user) {
    return jobProcessesEach({job}, user).front();
}

bool endJobProcesses(const JobProgram& job, std::uint32_t user, std::chrono::milliseconds grace) {
    std::vector<Pinned> pinned;
    std::unordered_set<std::int32_t> groups;
    int signal = SIGTERM;
    auto deadline = std::chrono::steady_clock::now() + grace;
    for (;;) {
        // Once its leader has ended, a group is found again by its number:
        // what its processes start meanwhile is told to end as well.
        std::vector<JobMember> members = jobMembersEach({job}, user).front();
        for (const JobMember& member : members)
            if (member.group != 0) groups.insert(member.group);
        std::ranges::move(groupMembers(groups, user), std::back_inserter(members));
        for (const JobMember& member : members) {
            if (std::ranges::any_of(pinned, [&](const Pinned& p) { return p.pid == member.pid; })) continue;
            Pinned process{member.pid, UniqueFd{static_cast<int>(::syscall(SYS_pidfd_open, member.pid, 0))}};
            if (!process.process || !stillMember(member, job, user)) continue;
            sendSignal(process, signal);
            pinned.push_back(std::move(process));
        }
        std::erase_if(pinned, hasEnded);
        if (pinned.empty()) return true;
        if (std::chrono::steady_clock::now() < deadline && oneEndsBefore(pinned, deadline)) continue;
        if (signal == SIGKILL) return false;
        signal = SIGKILL;
        deadline = std::chrono::steady_clock::now() + kJobKillWait;
        for (const Pinned& p : pinned) sendSignal(p, SIGKILL);
    }
}

} // namespace velmora
