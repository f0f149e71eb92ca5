// ExclusiveRename.h: a rename that never replaces what is already there.
//
// renameExclusive() moves the entry itself (a symbolic link moves as the
// link) and fails with EEXIST when the destination exists. A file system
// that cannot do this reports EINVAL; there is never a fallback to a plain
// rename. Answers 0 or the errno value.
#pragma once

#include <string>

namespace velmora {

[[nodiscard]] int renameExclusive(int fromDirectoryFd, const std::string& fromName, int toDirectoryFd,
                                  const std::string& toName);

} // namespace velmora
