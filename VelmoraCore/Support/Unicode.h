// Unicode.h: the text rules the core compares paths and names by (ICU).
//
// Every function takes and returns UTF-8. Invalid UTF-8 is never repaired
// silently: isValidUtf8() lets callers refuse it first; the other functions
// treat an invalid sequence as U+FFFD.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

[[nodiscard]] bool isValidUtf8(std::string_view text);
// Canonical precomposition (NFC).
[[nodiscard]] std::string nfc(std::string_view text);
// Full Unicode lower-casing in the root locale.
[[nodiscard]] std::string lowercased(std::string_view text);
// NFC followed by lower-casing: the form paths are compared in.
[[nodiscard]] std::string normalized(std::string_view text);
// Equality under which canonically equivalent texts are equal (case-sensitive).
[[nodiscard]] bool canonicallyEqual(std::string_view a, std::string_view b);
// The text's Unicode scalar values, in order.
[[nodiscard]] std::u32string scalars(std::string_view text);
// UTF-8 for Unicode scalar values; anything else (a surrogate, a value past U+10FFFF) as U+FFFD.
[[nodiscard]] std::string utf8(std::u32string_view scalars);
// User-perceived characters (extended grapheme clusters), each as UTF-8.
[[nodiscard]] std::vector<std::string> graphemes(std::string_view text);
// The Unicode letter and number properties of one scalar.
[[nodiscard]] bool isLetter(char32_t scalar);
[[nodiscard]] bool isNumber(char32_t scalar);
// The Unicode categories Other (C: controls, format characters, surrogates,
// private use, unassigned) and Separator (Z: spaces, line and paragraph
// separators): characters a reader sees as nothing, as a break, or as a
// blank that cannot be told from another.
[[nodiscard]] bool isOtherOrSeparator(char32_t scalar);

} // namespace velmora
