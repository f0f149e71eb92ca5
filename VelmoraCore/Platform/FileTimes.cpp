#include "Platform/FileTimes.h"

#include "Platform/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <chrono>

namespace velmora {
namespace {

Date dateOf(const struct timespec& time) {
    using namespace std::chrono;
    return Date{duration_cast<Date::duration>(seconds{time.tv_sec} + nanoseconds{time.tv_nsec})};
}

bool hasNulByte(const std::string& text) { return text.find('\0') != std::string::npos; }

} // namespace

std::optional<Date> modificationDate(int directoryFd, const std::string& name) {
    if (hasNulByte(name)) return std::nullopt;
    struct stat st {};
    if (::fstatat(directoryFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return dateOf(st.st_mtim);
}

std::optional<Date> accessDate(const std::string& path) {
    if (hasNulByte(path)) return std::nullopt;
    // One descriptor for both questions, so they are asked of one file; O_PATH
    // neither reads the file (which would change the very date) nor blocks on a FIFO.
    const UniqueFd file{::open(path.c_str(), O_PATH | O_CLOEXEC)};
    if (!file) return std::nullopt;
    struct stat st {};
    if (::fstat(file.get(), &st) != 0) return std::nullopt;
    // relatime still records the first use after a change and at least one a
    // day, which is plenty for "not used for months"; noatime records nothing.
    struct statvfs volume {};
    if (::fstatvfs(file.get(), &volume) != 0 || (volume.f_flag & ST_NOATIME) != 0) return std::nullopt;
    return dateOf(st.st_atim);
}

} // namespace velmora
