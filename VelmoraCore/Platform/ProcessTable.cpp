#include "Platform/ProcessTable.h"

#include "Platform/DescriptorTransfer.h"
#include "Platform/ProcLink.h"
#include "Platform/UniqueFd.h"
#include "Support/WholeNumber.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <memory>
#include <sstream>
#include <string_view>

namespace velmora {
namespace {

std::string procPath(std::int32_t pid, std::string_view entry) {
    return "/proc/" + std::to_string(pid) + "/" + std::string(entry);
}

std::optional<std::int32_t> parsePid(std::string_view name) {
    const auto pid = parseWhole<std::int32_t>(name);
    if (!pid || *pid <= 0) return std::nullopt;
    return pid;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// True unless the path, suffix and all, really names the running executable.
bool suffixAddedByKernel(std::int32_t pid, const std::string& path) {
    struct stat running {};
    struct stat named {};
    if (::stat(procPath(pid, "exe").c_str(), &running) != 0) return true;
    return ::stat(path.c_str(), &named) != 0 || !sameFile(running, named);
}

std::optional<std::string> readSmallFile(const std::string& path) {
    UniqueFd fd{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (!fd) return std::nullopt;
    constexpr std::size_t kLargest = 65535;
    auto text = readToEnd(fd.get(), kLargest);
    if (!text) return std::nullopt;
    return std::move(*text);
}

} // namespace

std::vector<std::int32_t> processIds() {
    std::vector<std::int32_t> pids;
    std::unique_ptr<DIR, int (*)(DIR*)> proc{::opendir("/proc"), &::closedir};
    if (!proc) return pids;
    while (const dirent* entry = ::readdir(proc.get())) {
        if (const auto pid = parsePid(entry->d_name)) pids.push_back(*pid);
    }
    return pids;
}

std::optional<std::string> processExecutable(std::int32_t pid) {
    if (pid <= 0) return std::nullopt;
    std::optional<std::string> path = readProcLink(procPath(pid, "exe"));
    // Left in place, the suffix would make an application that was updated
    // while running look like a different program.
    if (path && path->ends_with(kDeletedSuffix) && suffixAddedByKernel(pid, *path))
        path->resize(path->size() - kDeletedSuffix.size());
    return path;
}

std::optional<std::uint32_t> processEffectiveUser(std::int32_t pid) {
    if (pid <= 0) return std::nullopt;
    const auto status = readSmallFile(procPath(pid, "status"));
    if (!status) return std::nullopt;
    return effectiveUserFromStatus(*status);
}

std::optional<std::uint32_t> effectiveUserFromStatus(const std::string& status) {
    std::istringstream lines(status);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("Uid:")) continue;
        // Real, effective, saved and file-system user, in that order.
        std::istringstream fields(line.substr(4));
        std::uint32_t real = 0;
        std::uint32_t effective = 0;
        if (fields >> real >> effective) return effective;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<ProcessPlace> processPlace(std::int32_t pid) {
    if (pid <= 0) return std::nullopt;
    const auto stat = readSmallFile(procPath(pid, "stat"));
    if (!stat) return std::nullopt;
    return processPlaceFromStat(*stat);
}

std::optional<ProcessPlace> processPlaceFromStat(std::string_view stat) {
    // "pid (name) state parent group session ...": the name may hold any
    // character, a parenthesis or a blank too, so the fields are counted
    // from its last closing parenthesis.
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string_view::npos) return std::nullopt;
    std::istringstream fields{std::string(stat.substr(nameEnd + 1))};
    char state = 0;
    std::int32_t parent = 0;
    ProcessPlace place;
    if (!(fields >> state >> parent >> place.group >> place.session)) return std::nullopt;
    place.ended = state == 'Z' || state == 'X';
    return place;
}

bool signalIfUnchanged(std::int32_t pid, const std::string& executable, std::uint32_t user, int signal) {
    if (pid <= 0) return false;
    // The descriptor keeps naming this process even if its identifier is
    // reused later; a process that has gone by then is not signalled.
    UniqueFd process{static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))};
    if (!process) return false;
    if (processExecutable(pid) != executable || processEffectiveUser(pid) != user) return false;
    return ::syscall(SYS_pidfd_send_signal, process.get(), signal, nullptr, 0) == 0;
}

} // namespace velmora
