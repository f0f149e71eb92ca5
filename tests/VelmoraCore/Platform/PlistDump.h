// PlistDump.h: a property-list value as canonical text, for comparing readings.
//
// One line per value, indented by depth; reals in hexadecimal so that every
// bit shows, dates in nanoseconds since 1970, data in hex, text and keys
// with every byte outside printable ASCII escaped.
#pragma once

#include "Platform/PropertyList.h"

#include <string>

namespace velmora::test {

[[nodiscard]] std::string plistDump(const PlistValue& value);

} // namespace velmora::test
