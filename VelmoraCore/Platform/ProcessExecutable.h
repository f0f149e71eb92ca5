// ProcessExecutable.h: which program file a process runs.
//
// Read from /proc. The executable link of a process resolves to the file the
// process was started from even after that file was renamed or deleted, so
// its identity is the program's, not whatever the path names now.
#pragma once

#include "Platform/FileOwnership.h"

#include <sys/types.h>

#include <optional>
#include <string>

namespace velmora {

// The path of this process's own executable as it was at start; nothing when
// the file is already gone.
[[nodiscard]] std::optional<std::string> ownExecutablePath();
// Identity, owner and mode of the file that process `pid` runs.
[[nodiscard]] std::optional<Ownership> processExecutableFile(pid_t pid);

} // namespace velmora
