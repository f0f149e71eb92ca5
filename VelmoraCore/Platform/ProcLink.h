// ProcLink.h: reading the path a /proc link (exe, fd/N) names.
//
// Answers only an absolute path shorter than PATH_MAX, as the kernel wrote
// it; a link that cannot be read, or names no path (a socket, a pipe),
// answers empty. It never follows the link and never throws.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// The kernel appends this to the target of a link whose file is no longer
// reachable by that name. A file may also really end in it.
inline constexpr std::string_view kDeletedSuffix = " (deleted)";

// The target as written, suffix and all.
[[nodiscard]] std::optional<std::string> readProcLink(const std::string& link);

// The target, or empty when it ends in kDeletedSuffix: for callers to whom
// a file that may be gone is no answer.
[[nodiscard]] std::optional<std::string> readLiveProcLink(const std::string& link);

} // namespace velmora
