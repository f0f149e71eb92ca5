// WholeNumber.h: reading a number that must be the whole of its text.
//
// parseWhole answers a value only when `text` is nothing but the number, as
// std::from_chars reads it: no blanks, no "+", a "-" only where Number is
// signed, no value outside Number's range. Anything else answers empty; it
// never throws.
#pragma once

#include <charconv>
#include <optional>
#include <string_view>

namespace velmora {

template <typename Number>
[[nodiscard]] std::optional<Number> parseWhole(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

} // namespace velmora
