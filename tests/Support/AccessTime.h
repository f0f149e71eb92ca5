// AccessTime.h: a file's access time set for a test, where the file system keeps it.
#pragma once

#include <cstdint>
#include <string>

namespace velmora::test {

// Sets `file`'s access time to `seconds` since the epoch. Empty when it holds;
// otherwise why the temporary folder cannot keep it (a reason to skip).
[[nodiscard]] std::string setAccessTime(const std::string& file, std::int64_t seconds);

} // namespace velmora::test
