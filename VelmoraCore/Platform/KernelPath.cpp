/*
 * Finds an open descriptor's path by reading its link under /proc.
 */
#include "Platform/KernelPath.h"

#include "Platform/ProcLink.h"

namespace velmora {

std::optional<std::string> realPath(int fd) {
    // A failed open's -1 gives nothing here.
    if (fd < 0) return std::nullopt;
    return readLiveProcLink("/proc/self/fd/" + std::to_string(fd));
}

} // namespace velmora
