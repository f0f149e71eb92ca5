#include "Platform/ProcessExecutable.h"

#include <unistd.h>

#include <array>
#include <string_view>

namespace velmora {

std::optional<std::string> ownExecutablePath() {
    std::array<char, 4097> buffer{};
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size() - 1) return std::nullopt;
    std::string path(buffer.data(), static_cast<std::size_t>(length));
    constexpr std::string_view kDeleted = " (deleted)";
    if (path.front() != '/' || path.ends_with(kDeleted)) return std::nullopt;
    return path;
}

std::optional<Ownership> processExecutableFile(pid_t pid) {
    if (pid <= 0) return std::nullopt;
    return ownership("/proc/" + std::to_string(pid) + "/exe");
}

} // namespace velmora
