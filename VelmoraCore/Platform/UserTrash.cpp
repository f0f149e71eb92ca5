#include "Platform/UserTrash.h"

#include "Support/PathText.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace velmora {
namespace {

std::error_code trashError() { return {errno, std::generic_category()}; }

// At most `bytes` bytes of `text`, never ending inside a UTF-8 sequence.
std::string leadingBytes(const std::string& text, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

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

std::expected<UniqueFd, std::error_code> openTrashFolder(const std::string& trashFolder) {
    if (::mkdir(trashFolder.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(trashError());
    UniqueFd trash{::open(trashFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    if (!trash) return std::unexpected(trashError());
    return trash;
}

std::string trashCandidateName(const std::string& name, int n) {
    if (n <= 1) return name;
    const std::string number = " " + std::to_string(n);
    const std::string extension = pathExtension(name);
    const std::string suffix = extension.empty() ? number : number + "." + extension;
    if (suffix.size() < kMaxNameLength) {
        const std::string base = name.substr(0, name.size() - (extension.empty() ? 0 : extension.size() + 1));
        const std::string kept = leadingBytes(base, kMaxNameLength - suffix.size());
        if (!kept.empty()) return kept + suffix;
    }
    // An extension too long to keep goes; the number must stay.
    return leadingBytes(name, kMaxNameLength - number.size()) + number;
}

} // namespace velmora
