#include "Files/FolderEntries.h"

#include "Platform/UniqueFd.h"
#include "Files/DirectoryTree.h"

#include <fcntl.h>

namespace velmora {

std::vector<std::string> folderEntries(const std::string& path) {
    if (path.find('\0') != std::string::npos) return {};  // the kernel would list a shorter path
    // O_NONBLOCK: a FIFO planted under the folder's name must not make the listing wait.
    const UniqueFd folder{::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC)};
    if (!folder) return {};
    return directoryEntries(folder.get()).value_or(std::vector<std::string>{});
}

} // namespace velmora
