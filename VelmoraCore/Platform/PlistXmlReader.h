// PlistXmlReader.h: the XML property-list format, read through expat without recursion.
//
// parseXmlPropertyList() builds the value on an explicit stack while expat
// reports tags, so no input can exhaust the call stack: containers nested
// deeper than kMaxPlistDepth stop the parse. A document that declares any
// entity fails (no expansion, external or internal, ever happens), as does
// anything that is not a well-formed property list: a root other than one
// <plist> holding one value, an unknown element, text outside a value, a
// key without a value or a value without a key in a dictionary, content in
// <true/> or <false/>, or a value whose text does not parse.
//
// Values: <integer> in decimal or "0x" hex with an optional sign and
// surrounding white space, above INT64_MAX as std::uint64_t, beyond 64 bits a
// failure; <real> as C reads it, with "nan", "inf" and "infinity" in any case;
// <date> as "YYYY-MM-DDTHH:MM:SSZ" with an optional fraction of a second
// (kept to the nanosecond) in the years 1678 to 2261; <data> as base64 with
// white space anywhere and padding optional. Leading white space before the
// XML declaration is skipped.
#pragma once

#include "Platform/PropertyList.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace velmora {

// A `valueLimit` stops the parse once more values than that have begun.
[[nodiscard]] std::optional<PlistValue> parseXmlPropertyList(std::string_view bytes,
                                                             std::optional<std::size_t> valueLimit = std::nullopt);

} // namespace velmora
