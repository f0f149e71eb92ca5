// SingleByteEncoding.h: the characters of a single-byte text encoding, byte by byte.
//
// singleByteEncoding() looks an encoding up by any name ICU knows for it
// ("windows-1250", "ISO-8859-2", "cp1250", …) and answers, for each of the
// 256 byte values, the Unicode scalar that byte encodes alone, or -1 for a
// byte the encoding leaves unassigned (no fallback mappings). An unknown
// name, or an encoding whose characters may take more than one byte, gives
// nothing. Whether the table agrees with ASCII is left to the caller.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace velmora {

using ByteTable = std::array<std::int32_t, 256>;

[[nodiscard]] std::optional<ByteTable> singleByteEncoding(const std::string& name);

} // namespace velmora
