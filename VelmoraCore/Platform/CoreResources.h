// CoreResources.h: the core's own data files, such as the junk-rule table.
//
// The files of VelmoraCore/Resources are compiled into the library, so every
// build that links the core carries them and no lookup on disk can miss or
// be redirected. coreResource() answers a file's bytes by name and type.
#pragma once

#include <string_view>

namespace velmora {

// coreResource("rules", "json") is Resources/rules.json. A resource the build
// did not ship throws std::system_error (no_such_file_or_directory) naming it.
[[nodiscard]] std::string_view coreResource(std::string_view name, std::string_view type);

} // namespace velmora
