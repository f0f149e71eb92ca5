#include "Platform/DescriptorTransfer.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace velmora {

std::error_code writeAll(int fd, std::string_view bytes, WriteCall call) {
    while (!bytes.empty()) {
        const ssize_t written = call == WriteCall::write ? ::write(fd, bytes.data(), bytes.size())
                                                         : ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (written < 0) {
            if (errno == EINTR) continue;
            return std::error_code(errno, std::system_category());
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

std::expected<std::string, std::error_code> readToEnd(int fd, std::size_t limit) {
    std::string bytes;
    // A file's size is known: room for it at once spares the copies of growing.
    struct stat status{};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0)
        bytes.reserve(std::min(static_cast<std::size_t>(status.st_size), limit) + 1);
    std::array<char, 65536> buffer;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(std::error_code(errno, std::system_category()));
        }
        if (got == 0) return bytes;
        bytes.append(buffer.data(), static_cast<std::size_t>(got));
        if (bytes.size() > limit) return std::unexpected(std::make_error_code(std::errc::file_too_large));
    }
}

} // namespace velmora
