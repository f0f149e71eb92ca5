/*
 * Both lookups end in statEntry(); the path form passes AT_FDCWD, so a relative path starts at the
 * current folder.
 */
#include "Platform/FileInfo.h"

#include "Platform/FileStatus.h"

#include <fcntl.h>

namespace velmora {

std::optional<FileInfo> fileInfo(const std::string& path) { return statEntry(AT_FDCWD, path); }

std::optional<FileInfo> fileInfo(int directoryFd, const std::string& name) { return statEntry(directoryFd, name); }

} // namespace velmora
