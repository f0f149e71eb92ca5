// FullDiskAccess.h: whether the app may read every file of the user's.
//
// macOS keeps this permission in a privacy database under the user's
// Library that only a process holding it can open. Linux has no such
// database and no such permission, so where the database is absent access
// counts as granted; where a database exists, access is granted only when
// it opens for reading. Nothing is read from the file.
#pragma once

#include <string>

namespace velmora {

[[nodiscard]] bool hasFullDiskAccess(const std::string& home);

} // namespace velmora
