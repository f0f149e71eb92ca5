// LocaleRegion.h: the region of the user's locale.
//
// The locale is ICU's default, taken from the process's locale settings.
// A locale without a region answers nothing; nothing here fails.
#pragma once

#include <optional>
#include <string>

namespace velmora {

// The region as the locale writes it ("CZ", "US").
[[nodiscard]] std::optional<std::string> currentRegion();

} // namespace velmora
