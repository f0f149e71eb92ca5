/*
 * Joins name and type with a dot and scans the embedded table for an exact match; the first one
 * wins, and the answer is a view of the table's bytes, not a copy.
 */
#include "Platform/CoreResources.h"

#include "Platform/EmbeddedResources.h"

#include <string>
#include <system_error>

namespace velmora {

std::string_view coreResource(std::string_view name, std::string_view type) {
    const std::string fileName = std::string(name) + "." + std::string(type);
    for (const EmbeddedResource& resource : embeddedResources())
        if (resource.fileName == fileName) return resource.bytes;
    throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory),
                            "The core resource " + fileName + " is missing");
}

} // namespace velmora
