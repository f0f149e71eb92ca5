/*
 * Adds up a group's size anew on each call.
 */
#include "Apps/RelatedFile.h"

namespace velmora {

std::int64_t Orphan::bytes() const {
    std::int64_t total = 0;
    for (const RelatedFile& file : files) total += file.bytes;
    return total;
}

} // namespace velmora
