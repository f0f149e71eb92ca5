#include "Platform/ProcessTable.h"

#include "Platform/UniqueFd.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <memory>
#include <sstream>
#include <string_view>

namespace velmora {
namespace {

std::string procPath(std::int32_t pid, std::string_view entry) {
    return "/proc/" + std::to_string(pid) + "/" + std::string(entry);
}

std::optional<std::int32_t> parsePid(std::string_view name) {
    std::int32_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc{} || end != name.data() + name.size() || pid <= 0) return std::nullopt;
    return pid;
}

// The kernel marks the link of an executable that is no longer reachable by
// its name with this suffix. Left in place it would make an application that
// was updated while running look like a different program.
constexpr std::string_view kDeletedSuffix = " (deleted)";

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
    constexpr std::size_t kLimit = 65536;
    std::string text;
    std::array<char, 4096> buffer;
    while (text.size() < kLimit) {
        const ssize_t count = ::read(fd.get(), buffer.data(), buffer.size());
        if (count == 0) return text;
        if (count < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        text.append(buffer.data(), static_cast<std::size_t>(count));
    }
    return std::nullopt;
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
    std::array<char, 4096> buffer{};
    const ssize_t length = ::readlink(procPath(pid, "exe").c_str(), buffer.data(), buffer.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return std::nullopt;
    std::string path(buffer.data(), static_cast<std::size_t>(length));
    if (path.front() != '/') return std::nullopt;
    if (path.ends_with(kDeletedSuffix) && suffixAddedByKernel(pid, path))
        path.resize(path.size() - kDeletedSuffix.size());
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
