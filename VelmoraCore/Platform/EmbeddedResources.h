// EmbeddedResources.h: the table the build generates from VelmoraCore/Resources.
//
// Only CoreResources.cpp reads it; everyone else asks coreResource().
#pragma once

#include <span>
#include <string_view>

namespace velmora {

struct EmbeddedResource {
    std::string_view fileName;  // "rules.json"
    std::string_view bytes;
};

// Defined in the generated EmbeddedResourceTable.cpp.
[[nodiscard]] std::span<const EmbeddedResource> embeddedResources();

} // namespace velmora
