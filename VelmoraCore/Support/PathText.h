// PathText.h: path texts taken apart and compared, without touching the disk.
//
// Paths are absolute POSIX texts held as UTF-8 bytes. Comparison is
// component by component after NFC and lower-casing, so /Users/Ann/Caches
// lies inside /users/ann but /a/bc does not lie inside /a/b.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Split at "/" with empty parts dropped: "/" and "" give nothing, "/a//b/" gives a, b.
[[nodiscard]] std::vector<std::string> pathComponents(std::string_view path);
// True when the path equals the prefix or lies inside it; the prefix "/" holds every path.
[[nodiscard]] bool hasPathPrefix(std::string_view path, std::string_view prefix);

// Foundation's rules for one name: the text after the last "." of the last
// component; a leading-dot name (".bashrc") and a name ending in "." have none.
[[nodiscard]] std::string pathExtension(std::string_view path);
// The last component, ignoring trailing slashes; "/" for the root itself.
[[nodiscard]] std::string lastPathComponent(std::string_view path);
// "/" followed by all components but the last; "/" when there is one or none.
[[nodiscard]] std::string parentPath(std::string_view path);
// "/" + components joined with "/".
[[nodiscard]] std::string joinComponents(const std::vector<std::string>& components);

} // namespace velmora
