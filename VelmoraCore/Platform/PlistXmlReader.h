// PlistXmlReader.h: the XML property-list format, read through expat without recursion.
//
// parseXmlPropertyList() builds the value on an explicit stack while expat
// reports tags, so no input can exhaust the call stack: containers nested
// deeper than kMaxPlistDepth, or more than kMaxPlistObjects values, stop
// the parse. With `onlyKey` the top level must be a dictionary, and of its
// values only that key's is kept (the whole document is still checked). A document that declares any
// entity fails (no expansion, external or internal, ever happens), as does
// anything that is not a well-formed property list: a root other than one
// <plist> holding one value, an unknown element, text outside a value, a
// key without a value or a value without a key in a dictionary, content in
// <true/> or <false/>, a value whose text does not parse, or a UTF-16
// document holding a surrogate without its partner.
//
// Values: <integer> in decimal or "0x" hex with an optional sign and
// surrounding white space, above INT64_MAX as std::uint64_t, beyond 64 bits a
// failure; <real> as C reads it, with "nan", "inf" and "infinity" in any case;
// <date> as "YYYY-MM-DDTHH:MM:SSZ" with an optional fraction of a second,
// any year PlistDate.h reads, its text kept; <data> as base64 with
// white space anywhere and padding optional. Leading white space before the
// XML declaration is skipped.
#pragma once

#include "Platform/PropertyList.h"

#include <optional>
#include <string_view>

namespace velmora {

[[nodiscard]] std::optional<PlistValue> parseXmlPropertyList(std::string_view bytes, std::string_view onlyKey = {});

// The <string> under the first `key` of the top dictionary, read from a
// document's first bytes as far as they are a sound beginning of a property
// list: the document may be cut off, damaged or go on after the value. No
// entity is ever declared or expanded; nothing when the value is of another
// kind or anything before its end fails.
[[nodiscard]] std::optional<std::string> xmlLeadingTopLevelText(std::string_view start, std::string_view key);

} // namespace velmora
