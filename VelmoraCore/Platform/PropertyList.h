// PropertyList.h: reading Apple property lists (XML or binary) into plain values.
//
// PlistValue holds one value of the eight property-list kinds; dictionaries
// map text keys to values. The readers are our own (PlistXmlReader.h,
// PlistBinaryReader.h): they bound depth and expansion themselves and never
// recurse deeper than kMaxPlistDepth, so no input can crash, hang or exhaust
// memory. Every failure (an unreadable file, a file that is not regular or
// is larger than the read's limit, bytes that do not parse, a structure
// nested deeper than kMaxPlistDepth or one that would expand beyond a small
// multiple of its size or beyond kMaxPlistObjects values) gives nothing.
#pragma once

#include "Platform/PlistDate.h"
#include "Platform/RegularFile.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velmora {

struct PlistValue {
    using Array = std::vector<PlistValue>;
    using Dictionary = std::map<std::string, PlistValue, std::less<>>;
    using Data = std::vector<std::uint8_t>;

    // An integer is std::int64_t; only one above INT64_MAX, which property
    // lists can hold, is read as std::uint64_t, so the two never stand for
    // the same number. Dates are held as the formats hold them (PlistDate.h).
    // Text is valid UTF-8; from a binary list it may hold a NUL,
    // as the format allows, so text that becomes a path is checked there.
    std::variant<std::string, std::int64_t, double, bool, PlistDate, Data, Array, Dictionary, std::uint64_t> value;

    [[nodiscard]] const std::string* text() const { return std::get_if<std::string>(&value); }
    [[nodiscard]] const std::int64_t* integer() const { return std::get_if<std::int64_t>(&value); }
    [[nodiscard]] const std::uint64_t* largeInteger() const { return std::get_if<std::uint64_t>(&value); }
    [[nodiscard]] const double* real() const { return std::get_if<double>(&value); }
    [[nodiscard]] const bool* boolean() const { return std::get_if<bool>(&value); }
    [[nodiscard]] const PlistDate* date() const { return std::get_if<PlistDate>(&value); }
    [[nodiscard]] const Data* data() const { return std::get_if<Data>(&value); }
    [[nodiscard]] const Array* array() const { return std::get_if<Array>(&value); }
    [[nodiscard]] const Dictionary* dictionary() const { return std::get_if<Dictionary>(&value); }

    friend bool operator==(const PlistValue&, const PlistValue&) = default;
};

using PlistDictionary = PlistValue::Dictionary;

// Files of any purpose are read up to this size unless a read sets a smaller limit.
inline constexpr std::size_t kPlistReadLimit = 4'000'000;
inline constexpr std::size_t kMaxPlistDepth = 512;
// The most values one read builds, each reference to a shared object counted
// again: a few hundred bytes a value, so a read stays within some tens of
// megabytes whatever the list, while real lists (an Info.plist, the Dock's
// preferences, a launchd job) hold a few thousand at most.
inline constexpr std::size_t kMaxPlistObjects = 200'000;

struct PlistRead {
    std::size_t limit = kPlistReadLimit;
    FinalLink finalLink = FinalLink::follow;
};

// With `onlyKey` not empty, the top level must be a dictionary and the answer
// holds only that key (an empty dictionary when the key is absent). The whole
// list is still checked, and damage anywhere gives nothing; a binary list
// builds none of the other values. Readers that need one value of a list
// they do not trust read it so.
[[nodiscard]] std::optional<PlistValue> parsePropertyList(std::string_view bytes, std::string_view onlyKey = {});
// `name` relative to `directoryFd`, or a path with AT_FDCWD; see RegularFile.h.
[[nodiscard]] std::optional<PlistValue> readPropertyList(int directoryFd, const std::string& name, PlistRead how = {},
                                                         std::string_view onlyKey = {});
[[nodiscard]] std::optional<PlistValue> readPropertyList(const std::string& path, PlistRead how = {},
                                                         std::string_view onlyKey = {});

// The text under `key` of the top dictionary of the list at `path` (links
// followed), read as far as the list allows: from a sound list as the
// one-key read gives it; else from a binary list whose other values are
// damaged, or from the first kPlistReadLimit bytes of an XML list that is
// cut off, damaged after the value or longer than that. Only for readers
// that decide what to leave alone (what may still belong to an installed
// application): nothing read from a list that is not sound may be acted on,
// so no file is ever offered for removal by such a value.
[[nodiscard]] std::optional<std::string> salvageTextValue(const std::string& path, std::string_view key);

// The value under `key` when it is text; nothing for another kind or no key.
[[nodiscard]] std::optional<std::string> textValue(const PlistDictionary& dictionary, std::string_view key);

} // namespace velmora
