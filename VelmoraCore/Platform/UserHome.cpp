/*
 * Settles on one absolute home path: a usable environment value wins, and the password database is
 * asked only without one.
 */
#include "Platform/UserHome.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace velmora {

std::expected<std::string, std::error_code> chooseHome(const char* environmentHome) {
    if (environmentHome != nullptr && environmentHome[0] == '/') return std::string(environmentHome);
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when it has no fixed limit, hence the fallback size.
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    struct passwd entry {};
    struct passwd* found = nullptr;
    const int status = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    if (status != 0) return std::unexpected(std::error_code(status, std::generic_category()));
    // A status of 0 with a null result means the account has no entry.
    if (found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/')
        return std::unexpected(std::make_error_code(std::errc::no_such_file_or_directory));
    return std::string(found->pw_dir);
}

std::expected<std::string, std::error_code> processHome() { return chooseHome(std::getenv("HOME")); }

} // namespace velmora
