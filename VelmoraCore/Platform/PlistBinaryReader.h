// PlistBinaryReader.h: the binary property-list format ("bplist00"), decoded without trusting a byte of it.
//
// parseBinaryPropertyList() checks every offset, length and count against
// the bytes before using it, so a hostile list fails cleanly: objects outside
// the object area, an offset table past the trailer, references to missing
// objects or back to an object's own ancestors, containers nested deeper than
// kMaxPlistDepth, and lists whose shared children would expand to more
// values than the list has bytes (at least 4096, at most kMaxPlistObjects)
// or to more text and data than eight times its size (at least 1 MiB) all
// give nothing. Recursion is bounded by kMaxPlistDepth. With `onlyKey` the
// top level must be a dictionary, and of its values only that key's is
// built. The others are checked as the whole read checks them, each shared
// object once wherever it is referenced, so damage anywhere still fails,
// while sharing that would build too many values does not: only building
// costs memory. With BesideTheKey::ignored they are neither built nor
// checked, for readers that only look for a value to leave alone.
//
// Kinds as the system's own reader has them: integers of 1, 2 and 4 bytes are
// unsigned, of 8 bytes signed, of 16 bytes read when they fit in 64 bits
// (above INT64_MAX as std::uint64_t); reals of 4 or 8 bytes; dates as the
// double of seconds since 1 January 2001 they are, whatever its value; ASCII
// text must be valid UTF-8; UTF-16 text must hold no unpaired surrogate. A
// NUL inside text or a key is read as text like any other character, as the
// system's reader does: callers that make a path of text refuse NUL there.
// Dictionary keys must be text; a later equal key replaces an earlier one.
// Sets, UIDs, null and fill objects are no plain values and fail.
#pragma once

#include "Platform/PropertyList.h"

#include <optional>
#include <string_view>

namespace velmora {

inline constexpr std::string_view kBinaryPlistMagic = "bplist00";

enum class BesideTheKey { checked, ignored };

// `bytes` begins with kBinaryPlistMagic.
[[nodiscard]] std::optional<PlistValue> parseBinaryPropertyList(std::string_view bytes, std::string_view onlyKey = {},
                                                                BesideTheKey beside = BesideTheKey::checked);

} // namespace velmora
