// JsonText.h: the byte-exact JSON forms the core writes.
//
// nlohmann's dump() is compact, keeps non-ASCII as UTF-8 and leaves "/"
// alone, which is the journal's form. Some peers expect "\/" instead (the
// never-delete list, the helper's wire texts): escapeSlashes() turns one
// into the other. A "/" can only stand inside a JSON string, so a plain
// replacement is exact.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

[[nodiscard]] std::string escapeSlashes(std::string_view json);

} // namespace velmora
