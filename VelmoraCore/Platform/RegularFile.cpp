#include "Platform/RegularFile.h"

#include "Platform/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace velmora {
namespace {

std::unexpected<std::error_code> lastError() { return std::unexpected(std::error_code(errno, std::generic_category())); }

std::unexpected<std::error_code> tooLarge() { return std::unexpected(std::make_error_code(std::errc::file_too_large)); }

// With `wholeOnly`, a file that its size shows to be too large is refused before any read.
std::expected<FileStart, std::error_code> readStart(int directoryFd, const std::string& name, std::size_t limit,
                                                    FinalLink finalLink, bool wholeOnly) {
    // The kernel would stop at a NUL byte and open another file.
    if (name.find('\0') != std::string::npos) return std::unexpected(std::make_error_code(std::errc::invalid_argument));
    int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (finalLink == FinalLink::refuse) flags |= O_NOFOLLOW;
    UniqueFd fd{::openat(directoryFd, name.c_str(), flags)};
    if (!fd) return lastError();

    struct stat status{};
    if (::fstat(fd.get(), &status) != 0) return lastError();
    if (!S_ISREG(status.st_mode)) return std::unexpected(std::make_error_code(std::errc::invalid_argument));
    if (wholeOnly && static_cast<std::uintmax_t>(status.st_size) > limit) return tooLarge();

    // The size is only a hint: the file may change while we read. Reading one
    // byte past the limit tells a file that goes on from one that fits.
    const std::size_t cap = limit < SIZE_MAX ? limit + 1 : limit;
    std::string bytes;
    bytes.resize(std::min(cap, static_cast<std::size_t>(status.st_size) + 1));
    std::size_t used = 0;
    while (used < cap) {
        if (used == bytes.size()) bytes.resize(std::min(cap, std::max<std::size_t>(used * 2, 4096)));
        const ssize_t got = ::read(fd.get(), bytes.data() + used, bytes.size() - used);
        if (got < 0) {
            if (errno == EINTR) continue;
            return lastError();
        }
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
    }
    const bool whole = used <= limit;
    bytes.resize(std::min(used, limit));
    return FileStart{std::move(bytes), whole};
}

} // namespace

std::expected<FileStart, std::error_code> readRegularFileStart(int directoryFd, const std::string& name,
                                                             std::size_t limit, FinalLink finalLink) {
    return readStart(directoryFd, name, limit, finalLink, false);
}

std::expected<std::string, std::error_code> readRegularFile(int directoryFd, const std::string& name,
                                                            std::size_t limit, FinalLink finalLink) {
    auto start = readStart(directoryFd, name, limit, finalLink, true);
    if (!start) return std::unexpected(start.error());
    if (!start->whole) return tooLarge();
    return std::move(start->bytes);
}

} // namespace velmora
