#include "Platform/KernelPath.h"

#include <unistd.h>

#include <array>
#include <string_view>

namespace velmora {

std::optional<std::string> realPath(int fd) {
    if (fd < 0) return std::nullopt;
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    std::array<char, 4097> buffer{};
    const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size() - 1);
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size() - 1) return std::nullopt;
    std::string path(buffer.data(), static_cast<std::size_t>(length));
    constexpr std::string_view kDeleted = " (deleted)";
    if (path.front() != '/' || path.ends_with(kDeleted)) return std::nullopt;
    return path;
}

} // namespace velmora
