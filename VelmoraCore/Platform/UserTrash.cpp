#include "Platform/UserTrash.h"

#include "Platform/ExclusiveRename.h"
#include "Platform/KernelPath.h"
#include "Platform/UniqueFd.h"
#include "Support/PathText.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace velmora {
namespace {

// A Trash holding this many items of one name is past reason; stop rather than loop on.
constexpr int kMaxCandidates = 10'000;

std::error_code lastError() { return {errno, std::generic_category()}; }

} // namespace

std::expected<std::string, std::error_code> userTrashFolder() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    struct passwd entry {};
    struct passwd* found = nullptr;
    const int status = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    if (status != 0) return std::unexpected(std::error_code(status, std::generic_category()));
    if (found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/')
        return std::unexpected(std::make_error_code(std::errc::no_such_file_or_directory));
    return std::string(found->pw_dir) + "/.Trash";
}

std::string trashCandidateName(const std::string& name, int n) {
    if (n <= 1) return name;
    const std::string extension = pathExtension(name);
    const std::string base = extension.empty() ? name : name.substr(0, name.size() - extension.size() - 1);
    return base + " " + std::to_string(n) + (extension.empty() ? "" : "." + extension);
}

std::expected<std::string, std::error_code> moveIntoTrash(int fromDirectoryFd, const std::string& name,
                                                          const std::string& trashFolder) {
    if (::mkdir(trashFolder.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(lastError());
    const UniqueFd trash{::open(trashFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    if (!trash) return std::unexpected(lastError());
    const std::string folder = realPath(trash.get()).value_or(trashFolder);

    for (int n = 1; n <= kMaxCandidates; ++n) {
        const std::string candidate = trashCandidateName(name, n);
        const int error = renameExclusive(fromDirectoryFd, name, trash.get(), candidate);
        if (error == 0) return folder + "/" + candidate;
        if (error != EEXIST) return std::unexpected(std::error_code(error, std::generic_category()));
    }
    return std::unexpected(std::make_error_code(std::errc::file_exists));
}

} // namespace velmora
