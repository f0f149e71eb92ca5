/*
 * Writes a file's access time and then reads it back, so a file system that ignores or clamps the
 * value gives a reason instead of a misleading success.
 */
#include "Support/AccessTime.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>

namespace velmora::test {

std::string setAccessTime(const std::string& file, std::int64_t seconds) {
    struct statvfs volume {};
    if (::statvfs(file.c_str(), &volume) != 0) return std::string("statvfs: ") + std::strerror(errno);
    if ((volume.f_flag & ST_NOATIME) != 0) return "the temporary folder keeps no access times";
    // UTIME_OMIT in the second entry leaves the modification time as it was; the access time alone
    // is written.
    const timespec times[2] = {{static_cast<time_t>(seconds), 0}, {0, UTIME_OMIT}};
    if (::utimensat(AT_FDCWD, file.c_str(), times, 0) != 0) return std::string("utimensat: ") + std::strerror(errno);
    struct stat kept {};
    if (::stat(file.c_str(), &kept) != 0) return std::string("stat: ") + std::strerror(errno);
    if (kept.st_atim.tv_sec != seconds)
        return "the temporary folder's file system keeps access times only up to " + std::to_string(kept.st_atim.tv_sec);
    return {};
}

} // namespace velmora::test
