#include "Platform/ExclusiveRename.h"

#include "Platform/DurableStep.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>

#include <cerrno>

namespace velmora {

int renameExclusive(int fromDirectoryFd, const std::string& fromName, int toDirectoryFd, const std::string& toName) {
    if (::renameat2(fromDirectoryFd, fromName.c_str(), toDirectoryFd, toName.c_str(), RENAME_NOREPLACE) != 0)
        return errno;
    durableStepTaken();
    return 0;
}

} // namespace velmora
