// DescriptorRoom.h: how many more descriptors this process may hold at once.
//
// An operation that holds many entries open while it works must leave room
// for everything else the process opens meanwhile (its own folders, the
// journal, the window's and the scanners' files), or those opens fail.
#pragma once

#include <cstddef>

namespace velmora {

// How many descriptors may still be opened beside those open now, with
// `reserve` of them left free: the soft limit on open files less both;
// zero when that is not more, or when the open ones cannot be counted. The
// limit itself is left as it stands: the programs this process starts inherit it.
[[nodiscard]] std::size_t descriptorRoom(std::size_t reserve);

} // namespace velmora
