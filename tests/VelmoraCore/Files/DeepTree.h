// DeepTree.h: trees deeper than a walk's descriptors, and what checks them.
//
// makeChain() nests folders named "n" below a folder, each holding a file
// "f", so every level has a name besides the way down. runShortOfDescriptors()
// runs a body in a forked child that can open only a few more descriptors.
// duBytes() asks du for a tree's allocated size, as the yardstick a walk
// must agree with.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace velmora::test {

// Makes `levels` nested folders "n" below `top` (created if missing), each
// holding a file "f" of `fileBytes` bytes; answers the deepest folder.
std::filesystem::path makeChain(const std::filesystem::path& top, int levels, std::size_t fileBytes = 1);

// The child's exit status (body's return value), or -1 when it died.
[[nodiscard]] int runShortOfDescriptors(int spare, const std::function<int()>& body);

// `du -sxB1` of the path; -1 when du fails.
[[nodiscard]] std::int64_t duBytes(const std::string& path);

} // namespace velmora::test
