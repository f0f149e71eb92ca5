/*
 * Renames through the kernel's no-replace flag, so the test for a free name and the move are one
 * step that no other process can come between. The search for a free name repeats that rename with
 * each candidate and lets EEXIST alone lead to the next.
 */
#include "Platform/ExclusiveRename.h"

#include "Platform/DurableStep.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>

#include <cerrno>

namespace velmora {

int renameExclusive(int fromDirectoryFd, const std::string& fromName, int toDirectoryFd, const std::string& toName) {
    // Runs before every attempt, also one that then fails; the matching call below follows success
    // only.
    durableStepAhead();
    if (::renameat2(fromDirectoryFd, fromName.c_str(), toDirectoryFd, toName.c_str(), RENAME_NOREPLACE) != 0)
        return errno;
    durableStepTaken();
    return 0;
}

std::expected<std::string, std::error_code> renameToFreeName(int fromDirectoryFd, const std::string& fromName,
                                                             int toDirectoryFd, const CandidateName& candidate,
                                                             int tries) {
    // With `tries` below 1 nothing is attempted and the answer is file_exists.
    for (int n = 1; n <= tries; ++n) {
        std::string name = candidate(n);
        const int error = renameExclusive(fromDirectoryFd, fromName, toDirectoryFd, name);
        if (error == 0) return name;
        if (error != EEXIST) return std::unexpected(std::error_code(error, std::generic_category()));
    }
    return std::unexpected(std::make_error_code(std::errc::file_exists));
}

} // namespace velmora
