// FileTimes.h: the modification and access dates of one entry.
//
// modificationDate() examines the entry itself, never following a link,
// relative to a folder descriptor (or AT_FDCWD with a path). accessDate()
// follows links, as a program's executable may be one, and answers nothing
// on a file system mounted without access times (noatime), where the date
// says nothing about use. Both answer nothing on any failure.
#pragma once

#include "Platform/Clock.h"

#include <optional>
#include <string>

namespace velmora {

[[nodiscard]] std::optional<Date> modificationDate(int directoryFd, const std::string& name);
[[nodiscard]] std::optional<Date> accessDate(const std::string& path);

} // namespace velmora
