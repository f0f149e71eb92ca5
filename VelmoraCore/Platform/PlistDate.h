// PlistDate.h: a property list's date, held so that any date either format can carry is read and written back exactly.
//
// The binary format stores a date as a double of seconds since
// 2001-01-01T00:00:00Z; PlistDate keeps that double as it is, so NSDate's
// placeholders (0001-01-01, 4001-01-01) and a whole second far from 2001 are
// read without loss. The XML format stores ISO 8601 text in UTC, in the
// proleptic Gregorian calendar; a date read from XML also keeps that text
// (white space around it dropped), and writing it back repeats the text byte
// for byte. A date read from the binary format is written as the calendar
// text whose reading gives the same double again: whole seconds as
// "YYYY-MM-DDTHH:MM:SSZ", the form every reader knows, a fraction of a
// second as the shortest run of digits that reads back exactly.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

struct PlistDate {
    double seconds = 0;  // since 2001-01-01T00:00:00Z
    std::string text;    // as read from XML; empty for a date of the binary format

    // Dates are equal when they name the same instant, whatever their text.
    friend bool operator==(const PlistDate& a, const PlistDate& b) { return a.seconds == b.seconds; }
};

// "[-]Y-MM-DDTHH:MM:SS[.F]Z" with a year of one to nine digits and a
// fraction of any length; anything else, or a day the calendar lacks, gives
// nothing.
[[nodiscard]] std::optional<PlistDate> plistDateFromText(std::string_view text);

// The text XML carries for `date`: its own text when it has one. Nothing
// for seconds that are not finite or lie beyond 2^53 (some 285 million
// years), which no calendar text of other readers holds.
[[nodiscard]] std::optional<std::string> plistDateText(const PlistDate& date);

} // namespace velmora
