// LocalizedOrder.h: the order in which names are listed for a person to read.
//
// localizedCaseInsensitiveCompare() orders two UTF-8 texts by the collation
// of the process's locale (ICU's default locale, taken from the environment),
// ignoring letter case but not accents: "zebra" and "Zebra" are equivalent,
// "Ábel" sorts next to "Abel" and before "Bára". Equivalent texts compare
// equal, so a stable sort keeps their order. Safe on any thread.
#pragma once

#include <compare>
#include <string_view>

namespace velmora {

[[nodiscard]] std::weak_ordering localizedCaseInsensitiveCompare(std::string_view a, std::string_view b);

} // namespace velmora
