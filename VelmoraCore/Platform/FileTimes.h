// FileTimes.h: the modification and access dates of one entry, and the
// conversion every file time takes on its way to a Date.
//
// modificationDate() examines the entry itself, never following a link,
// relative to a folder descriptor (or AT_FDCWD with a path). accessDate()
// follows links, as a program's executable may be one, and answers nothing
// on a file system mounted without access times (noatime), where the date
// says nothing about use. Both answer nothing on any failure.
//
// File systems keep times beyond the span a Date holds (about 1678 to
// 2262; ext4 keeps them to 2446). dateOfFileTime() brings such a time to the
// span's nearest end rather than let the nanosecond count wrap round into
// another century, so a far-future time still reads later than any real
// now. Such times come only from a wrong clock or a hand-set time, and
// nothing here needs to tell 2300 from 2446.
#pragma once

#include "Platform/Clock.h"

#include <cstdint>
#include <optional>
#include <string>

namespace velmora {

[[nodiscard]] std::optional<Date> modificationDate(int directoryFd, const std::string& name);
[[nodiscard]] std::optional<Date> accessDate(const std::string& path);

// A file time as the kernel gives it (seconds since 1970 and the
// nanoseconds within that second); outside the span, the span's nearest
// whole second.
[[nodiscard]] Date dateOfFileTime(std::int64_t seconds, std::int64_t nanoseconds);
// A birth as the kernel gives it; none for exactly the epoch, which ext4
// shows for an inode made before the file system gave inodes room for a
// birth (tune2fs -I 256 on one made with 128-byte inodes).
[[nodiscard]] std::optional<Date> birthOfFileTime(std::int64_t seconds, std::int64_t nanoseconds);
// Seconds from `earlier` to `later`, negative when `later` lies before it.
// The dates' own difference overflows for two dates near the span's ends.
[[nodiscard]] double secondsBetween(Date earlier, Date later);

} // namespace velmora
