#include "Platform/DescriptorRoom.h"

#include <dirent.h>
#include <sys/resource.h>

#include <optional>

namespace velmora {
namespace {

// The descriptors open now, the one that lists them left out.
std::optional<std::size_t> openDescriptors() {
    DIR* listing = ::opendir("/proc/self/fd");
    if (listing == nullptr) return std::nullopt;
    std::size_t entries = 0;
    while (::readdir(listing) != nullptr) ++entries;
    ::closedir(listing);
    // ".", ".." and the listing's own descriptor.
    return entries >= 3 ? entries - 3 : 0;
}

} // namespace

std::size_t descriptorRoom(std::size_t reserve) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    const auto open = openDescriptors();
    if (!open) return 0;
    const std::size_t used = *open + reserve;
    if (limit.rlim_cur == RLIM_INFINITY) return static_cast<std::size_t>(-1) - used;
    return limit.rlim_cur > used ? static_cast<std::size_t>(limit.rlim_cur) - used : 0;
}

} // namespace velmora
