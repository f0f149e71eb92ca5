// TextPieces.h: the one place text is trimmed and cut into pieces.
//
// Every function here works on bytes and answers views into the text it was
// given, so the caller's text must outlive the answer. None allocates beyond
// the vector it returns, none throws, none knows about locales.
#pragma once

#include <string_view>
#include <vector>

namespace velmora {

// `text` without any of `characters` at either end; empty when nothing else is left.
[[nodiscard]] std::string_view trimmed(std::string_view text, std::string_view characters);

// `text` without Unicode White_Space (blanks, tabs and line breaks of every
// kind, as UTF-8) at either end.
[[nodiscard]] std::string_view trimmedWhiteSpace(std::string_view text);

// The pieces between each `separator`, empty ones included: one more piece
// than there are separators.
[[nodiscard]] std::vector<std::string_view> splitAll(std::string_view text, std::string_view separator);

// The pieces between runs of any of `separators`, empty ones dropped:
// "com..example" at "." gives com and example, "\n\na\n" at "\n" gives a.
[[nodiscard]] std::vector<std::string_view> nonEmptyPieces(std::string_view text, std::string_view separators);

} // namespace velmora
