// PropertyList.h: reading Apple property lists (XML or binary) into plain values.
//
// PlistValue holds one value of the eight property-list kinds; dictionaries
// map text keys to values. The readers are our own (PlistXmlReader.h,
// PlistBinaryReader.h): they bound depth and expansion themselves and never
// recurse deeper than kMaxPlistDepth, so no input can crash, hang or exhaust
// memory. Every failure (an unreadable file, a file that is not regular or
// is larger than the read's limit, bytes that do not parse, a structure
// nested deeper than kMaxPlistDepth or one that would expand beyond a small
// multiple of its size) gives nothing.
#pragma once

#include "Platform/Clock.h"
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
    // the same number. Dates keep their fraction of a second (to the
    // nanosecond). Text is valid UTF-8; from a binary list it may hold a NUL,
    // as the format allows, so text that becomes a path is checked there.
    std::variant<std::string, std::int64_t, double, bool, Date, Data, Array, Dictionary, std::uint64_t> value;

    [[nodiscard]] const std::string* text() const { return std::get_if<std::string>(&value); }
    [[nodiscard]] const std::int64_t* integer() const { return std::get_if<std::int64_t>(&value); }
    [[nodiscard]] const std::uint64_t* largeInteger() const { return std::get_if<std::uint64_t>(&value); }
    [[nodiscard]] const double* real() const { return std::get_if<double>(&value); }
    [[nodiscard]] const bool* boolean() const { return std::get_if<bool>(&value); }
    [[nodiscard]] const Date* date() const { return std::get_if<Date>(&value); }
    [[nodiscard]] const Data* data() const { return std::get_if<Data>(&value); }
    [[nodiscard]] const Array* array() const { return std::get_if<Array>(&value); }
    [[nodiscard]] const Dictionary* dictionary() const { return std::get_if<Dictionary>(&value); }

    friend bool operator==(const PlistValue&, const PlistValue&) = default;
};

using PlistDictionary = PlistValue::Dictionary;

// Files of any purpose are read up to this size unless a read sets a smaller limit.
inline constexpr std::size_t kPlistReadLimit = 4'000'000;
inline constexpr std::size_t kMaxPlistDepth = 512;

struct PlistRead {
    std::size_t limit = kPlistReadLimit;
    FinalLink finalLink = FinalLink::follow;
    // At most this many values may be built (each value of any kind counts,
    // keys do not), for a caller that needs only a little of a list and must
    // not pay for what a hostile one expands to; a list that would build more
    // gives nothing. Without it, the readers' own bounds apply.
    std::optional<std::size_t> valueLimit = std::nullopt;
};

[[nodiscard]] std::optional<PlistValue> parsePropertyList(std::string_view bytes,
                                                          std::optional<std::size_t> valueLimit = std::nullopt);
// `name` relative to `directoryFd`, or a path with AT_FDCWD; see RegularFile.h.
[[nodiscard]] std::optional<PlistValue> readPropertyList(int directoryFd, const std::string& name, PlistRead how = {});
[[nodiscard]] std::optional<PlistValue> readPropertyList(const std::string& path, PlistRead how = {});

// The value under `key` when it is text; nothing for another kind or no key.
[[nodiscard]] std::optional<std::string> textValue(const PlistDictionary& dictionary, std::string_view key);

} // namespace velmora
