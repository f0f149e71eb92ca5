// PropertyListWriter.h: plain values written as Apple XML property lists.
//
// xmlPropertyList() encodes a PlistValue in the XML format, which every
// reader of the binary format reads as well. Reading the text back with
// parsePropertyList() gives the same value exactly: integers and reals in
// full (reals as the shortest text that reads back to the same double,
// "nan" and "+infinity"/"-infinity" for the rest), dates as PlistDate.h
// writes them (a date read from XML as its own text; a whole second in the
// form every reader knows; a fraction only where the date has one). It
// answers nothing for a value the format or its other readers cannot hold
// faithfully: a date that is not finite or lies beyond 2^53 seconds, text
// (values or keys) that is not valid UTF-8 or holds a character XML 1.0
// cannot carry (NUL and the other controls but tab, line feed and carriage
// return), and an integer above INT64_MAX, which other readers of the file
// take as a negative number.
// writePropertyList() replaces a file with the encoding through
// writeFileAtomically() (AtomicFile.h), so a reader sees the old list or the
// new one, never a mix.
#pragma once

#include "Platform/PropertyList.h"

#include <sys/types.h>

#include <optional>
#include <string>

namespace velmora {

[[nodiscard]] std::optional<std::string> xmlPropertyList(const PlistValue& value);

// Throws std::system_error naming the step and the path; EINVAL when the
// value cannot be encoded (the file is then untouched). `mode` is narrowed
// by the umask.
void writePropertyList(const std::string& path, const PlistValue& value, mode_t mode);

} // namespace velmora
