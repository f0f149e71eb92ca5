/*
 * Tries to open one database under the home folder and judges by the result alone.
 */
#include "Platform/FullDiskAccess.h"

#include "Platform/UniqueFd.h"

#include <fcntl.h>

#include <cerrno>

namespace velmora {

bool hasFullDiskAccess(const std::string& home) {
    const std::string database = home + "/Library/Application Support/com.apple.TCC/TCC.db";
    UniqueFd fd{::open(database.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (fd) return true;
    // Other errors, such as EACCES, mean no access.
    return errno == ENOENT || errno == ENOTDIR;
}

} // namespace velmora
