/*
 * Both lookups go through the exe link under /proc, one for its text, the other for the file.
 */
#include "Platform/ProcessExecutable.h"

#include "Platform/ProcLink.h"

namespace velmora {

std::optional<std::string> ownExecutablePath() {
    return readLiveProcLink("/proc/self/exe");
}

std::optional<Ownership> processExecutableFile(pid_t pid) {
    if (pid <= 0) return std::nullopt;
    return ownership("/proc/" + std::to_string(pid) + "/exe");
}

} // namespace velmora
