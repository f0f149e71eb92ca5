/*
 * Reads a symbolic link's target into a fixed buffer and passes on only absolute paths; the live
 * variant then filters that answer by its ending.
 */
#include "Platform/ProcLink.h"

#include <unistd.h>

#include <array>

namespace velmora {

std::optional<std::string> readProcLink(const std::string& link) {
    std::array<char, 4096> buffer{};
    const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
    // A target that fills the buffer may have been cut short.
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return std::nullopt;
    std::string path(buffer.data(), static_cast<std::size_t>(length));
    // Targets such as "pipe:[123]" lack the leading slash. The length is above 0 here, so front()
    // is valid.
    if (path.front() != '/') return std::nullopt;
    return path;
}

std::optional<std::string> readLiveProcLink(const std::string& link) {
    std::optional<std::string> path = readProcLink(link);
    if (path && path->ends_with(kDeletedSuffix)) return std::nullopt;
    return path;
}

} // namespace velmora
