#include "Platform/FileTimes.h"

#include "Platform/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <chrono>

namespace velmora {
namespace {

// The whole seconds a Date holds.
constexpr std::chrono::sys_seconds kEarliestFileTime = std::chrono::ceil<std::chrono::seconds>(Date::min());
constexpr std::chrono::sys_seconds kLatestFileTime = std::chrono::floor<std::chrono::seconds>(Date::max());

bool hasNulByte(const std::string& text) { return text.find('\0') != std::string::npos; }

} // namespace

std::optional<Date> modificationDate(int directoryFd, const std::string& name) {
    if (hasNulByte(name)) return std::nullopt;
    struct stat st {};
    if (::fstatat(directoryFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return dateOfFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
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
    return dateOfFileTime(st.st_atim.tv_sec, st.st_atim.tv_nsec);
}

std::optional<Date> birthOfFileTime(std::int64_t seconds, std::int64_t nanoseconds) {
    if (seconds == 0 && nanoseconds == 0) return std::nullopt;
    return dateOfFileTime(seconds, nanoseconds);
}

Date dateOfFileTime(std::int64_t seconds, std::int64_t nanoseconds) {
    // The last whole second keeps no fraction: one nanosecond more may
    // already lie beyond Date::max().
    if (seconds >= kLatestFileTime.time_since_epoch().count()) return Date{kLatestFileTime};
    if (seconds < kEarliestFileTime.time_since_epoch().count()) return Date{kEarliestFileTime};
    return Date{std::chrono::seconds{seconds}} +
           std::chrono::duration_cast<Date::duration>(std::chrono::nanoseconds{nanoseconds});
}

double secondsBetween(Date earlier, Date later) {
    using Seconds = std::chrono::duration<double>;
    Date::rep difference = 0;
    if (!__builtin_sub_overflow(later.time_since_epoch().count(), earlier.time_since_epoch().count(), &difference))
        return Seconds{Date::duration{difference}}.count();
    return Seconds{later.time_since_epoch()}.count() - Seconds{earlier.time_since_epoch()}.count();
}

} // namespace velmora
