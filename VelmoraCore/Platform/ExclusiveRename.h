// ExclusiveRename.h: a rename that never replaces what is already there.
//
// renameExclusive() moves the entry itself (a symbolic link moves as the
// link) and fails with EEXIST when the destination exists. A file system
// that cannot do this reports EINVAL; there is never a fallback to a plain
// rename. Answers 0 or the errno value. renameToFreeName() tries a bounded
// series of names until one is free: "create only if absent" stays one
// kernel operation per name, with no look before the leap.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <system_error>

namespace velmora {

[[nodiscard]] int renameExclusive(int fromDirectoryFd, const std::string& fromName, int toDirectoryFd,
                                  const std::string& toName);

// Gives the n-th name to try (n ≥ 1).
using CandidateName = std::function<std::string(int n)>;

// Moves the entry under candidate(1), candidate(2), … up to candidate(tries),
// the first that is free; answers the name taken, or the first failure other
// than EEXIST (EEXIST when every candidate was taken).
[[nodiscard]] std::expected<std::string, std::error_code> renameToFreeName(int fromDirectoryFd,
                                                                           const std::string& fromName,
                                                                           int toDirectoryFd,
                                                                           const CandidateName& candidate, int tries);

} // namespace velmora
