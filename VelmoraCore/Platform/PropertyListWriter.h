// PropertyListWriter.h: plain values written as Apple property lists (libplist).
//
// xmlPropertyList() encodes a PlistValue in the XML format, which every
// reader of the binary format reads as well; libplist 2.2 writes every date
// of a binary list as the same wrong number, so we never write that format.
// Reading the text back with parsePropertyList() gives the same value, but
// for dates, which keep whole seconds (rounded down), as in any XML list.
// It answers nothing for a value the format cannot hold faithfully: text
// (values or keys) that is not valid UTF-8 or holds a NUL, or a date more
// than about 68 years from 2001 (libplist keeps 32-bit seconds).
// writePropertyList() replaces a file
// with the encoding through writeFileAtomically() (AtomicFile.h), so a
// reader sees the old list or the new one, never a mix.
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
