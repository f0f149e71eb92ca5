// KernelPath.h: the kernel's canonical path of an open descriptor.
//
// Read from /proc/self/fd. A file that was deleted while open has no path,
// so an answer ending in " (deleted)" gives nothing.
#pragma once

#include <optional>
#include <string>

namespace velmora {

[[nodiscard]] std::optional<std::string> realPath(int fd);

} // namespace velmora
