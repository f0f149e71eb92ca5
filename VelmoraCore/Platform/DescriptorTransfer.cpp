/*
 * Loops over write(), send() and read() until a whole text has passed, since one call may move
 * only part of it. Progress is kept in the shrinking view when writing and in `filled` when
 * reading. After a failed write some bytes may already be out; after a failed read the partial
 * text is dropped.
 */
#include "Platform/DescriptorTransfer.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace velmora {

std::error_code writeAll(int fd, std::string_view bytes, WriteCall call) {
    while (!bytes.empty()) {
        const ssize_t written = call == WriteCall::write ? ::write(fd, bytes.data(), bytes.size())
                                                         : ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (written < 0) {
            // A signal arrived before any byte moved, so the same call is simply repeated.
            if (errno == EINTR) continue;
            return std::error_code(errno, std::system_category());
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

std::expected<std::string, std::error_code> readToEnd(int fd, std::size_t limit) {
    // Read straight into the text, in room made for the file's size when it
    // is known (one byte more, to see the end) and grown when it is not.
    std::string bytes;
    struct stat status{};
    // Used for pipes, sockets and files that report size zero, as those in /proc do.
    std::size_t room = 65536;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0)
        room = std::min(static_cast<std::size_t>(status.st_size), limit) + 1;
    std::size_t filled = 0;
    for (;;) {
        // A read into zero bytes of room would return 0 and look like end of file. A 10-byte file
        // gets 11 bytes of room, so the second read still has one byte in which to see the end; if
        // the file grew meanwhile, the room doubles to 22.
        if (filled == bytes.size()) bytes.resize(std::max(room, bytes.size() * 2));
        const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(std::error_code(errno, std::system_category()));
        }
        if (got == 0) {
            bytes.resize(filled);
            return bytes;
        }
        filled += static_cast<std::size_t>(got);
        // Exactly `limit` bytes still pass; one more fails.
        if (filled > limit) return std::unexpected(std::make_error_code(std::errc::file_too_large));
    }
}

} // namespace velmora
