// PlistNesting.h: how deeply the arrays and dictionaries of a property list nest, before parsing.
//
// libplist parses recursively, so a few megabytes of nested arrays overflow
// the stack and end the process. nestingWithin() walks the bytes without
// recursion first. For XML it counts <array> and <dict> tags (comments,
// CDATA and declarations skipped); for the binary format it follows the
// object references, each object once. It answers false when containers
// nest deeper than `maxDepth`, and for a binary list whose references form a
// cycle, would expand (libplist copies shared objects) to more nodes than the
// list has bytes, or have a layout it cannot follow, which libplist would
// refuse anyway.
#pragma once

#include <cstddef>
#include <string_view>

namespace velmora {

[[nodiscard]] bool nestingWithin(std::string_view bytes, std::size_t maxDepth);

} // namespace velmora
