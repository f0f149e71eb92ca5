/*
 * Converts dates between the text form of a property list and a PlistDate, which counts seconds
 * from 1 January 2001. Both directions split the value into whole seconds, rounded down, and a
 * fraction of decimal digits that counts forward from there. The whole part goes through day
 * counts of the Gregorian calendar, while the fraction stays a string, so it meets no binary
 * arithmetic on the way. A date read from text keeps that text, and writing it again returns it
 * unchanged.
 */
#include "Platform/PlistDate.h"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace velmora {
namespace {

constexpr std::int64_t kSecondsPerDay = 86'400;
// 2^53 seconds, about 285 million years either side of 2001: far beyond any
// calendar another reader keeps, and a year of nine digits at most.
constexpr double kExactSeconds = 9'007'199'254'740'992.0;

// Days from 1970-01-01 to a day of the proleptic Gregorian calendar, for
// any year (Howard Hinnant's days_from_civil, in 64 bits).
constexpr std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    // The year is taken to start in March, so a leap day falls at its end and needs no special
    // case; January 2001 counts as month 10 of 2000.
    year -= month <= 2 ? 1 : 0;
    // Division truncates towards zero, so the shift by 399 makes a negative year round down: year
    // -1 belongs to era -1, as year 399 of it.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    // Days before the month: April is 1, and (153 + 2) / 5 gives the 31 days of March.
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // For 2001-01-01 this is 5 * 146097 + 306 - 719468 = 11323.
    return era * 146'097 + static_cast<std::int64_t>(dayOfEra) - 719'468;
}

struct CivilDay {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

// The inverse of daysFromCivil().
CivilDay civilFromDays(std::int64_t days) {
    days += 719'468;
    const std::int64_t era = (days >= 0 ? days : days - 146'096) / 146'097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146'097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const unsigned month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    // January and February belong to the March-based year before, so they get one added: day 11323
    // falls in year 2000 of that count and comes back as 2001-01-01.
    return {static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

constexpr std::int64_t kReferenceDay = daysFromCivil(2001, 1, 1);

// `month` must be 1 to 12, as it indexes the table.
unsigned daysInMonth(std::int64_t year, unsigned month) {
    static constexpr std::array<unsigned, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return month == 2 && leap ? 29 : kDays[month - 1];
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Exactly two digits at `at`.
std::optional<unsigned> twoDigits(std::string_view text, std::size_t at) {
    if (at + 2 > text.size() || !isDigit(text[at]) || !isDigit(text[at + 1])) return std::nullopt;
    return static_cast<unsigned>((text[at] - '0') * 10 + (text[at + 1] - '0'));
}

// 10^n minus the n digits, as n digits; the digits are not all zero.
std::string tensComplement(std::string_view digits) {
    std::string out(digits);
    for (char& c : out) c = static_cast<char>('9' - c + '0');
    for (std::size_t i = out.size(); i-- > 0;) {
        if (out[i] != '9') {
            ++out[i];
            break;
        }
        out[i] = '0';
    }
    return out;
}

// The double nearest to whole + 0.fraction. A negative whole with a fraction
// is spelt as one negative decimal, -(|whole| - 1).complement, so that the
// text is rounded once, exactly as the binary writer's double was.
double secondsOf(std::int64_t whole, std::string_view fraction) {
    // For whole -1 and fraction "25" the value is -0.75, spelt from -(-1 + 1) = 0 and the
    // complement 75. An all-zero fraction is dropped first, because tensComplement() cannot take
    // one.
    std::string decimal;
    if (fraction.find_first_not_of('0') == std::string_view::npos) decimal = fmt::format("{}", whole);
    else if (whole >= 0) decimal = fmt::format("{}.{}", whole, fraction);
    else decimal = fmt::format("-{}.{}", -(whole + 1), tensComplement(fraction));
    double seconds = 0;
    std::from_chars(decimal.data(), decimal.data() + decimal.size(), seconds);
    return seconds;
}

} // namespace

std::optional<PlistDate> plistDateFromText(std::string_view text) {
    std::size_t at = text.starts_with('-') ? 1 : 0;
    const bool negative = at == 1;
    std::int64_t year = 0;
    const std::size_t yearStart = at;
    for (; at < text.size() && isDigit(text[at]); ++at) {
        // A tenth digit is refused, which keeps the day and second counts well inside 64 bits.
        if (at - yearStart == 9) return std::nullopt;
        year = year * 10 + (text[at] - '0');
    }
    if (at == yearStart) return std::nullopt;
    if (negative) year = -year;

    // "-MM-DDTHH:MM:SS" follows the year.
    const std::string_view rest = text.substr(at);
    const auto month = twoDigits(rest, 1), day = twoDigits(rest, 4);
    const auto hour = twoDigits(rest, 7), minute = twoDigits(rest, 10), second = twoDigits(rest, 13);
    // The second is tested before the separators: having it means `rest` holds at least 15
    // characters, so the indexes that follow are in range.
    if (!month || !day || !hour || !minute || !second || rest[0] != '-' || rest[3] != '-' || rest[6] != 'T' ||
        rest[9] != ':' || rest[12] != ':')
        return std::nullopt;
    // The month is tested first because daysInMonth() indexes by it. Second 60 is refused, so a
    // leap second has no reading here.
    if (*month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(year, *month) || *hour > 23 || *minute > 59 ||
        *second > 59)
        return std::nullopt;

    std::string_view fraction;
    std::size_t end = 15;
    if (end < rest.size() && rest[end] == '.') {
        const std::size_t first = ++end;
        while (end < rest.size() && isDigit(rest[end])) ++end;
        if (end == first) return std::nullopt;
        fraction = rest.substr(first, end - first);
    }
    // Nothing but a closing Z may remain, so zone offsets and trailing blanks fail.
    if (rest.substr(end) != "Z") return std::nullopt;

    const std::int64_t whole = (daysFromCivil(year, *month, *day) - kReferenceDay) * kSecondsPerDay +
                               *hour * 3600 + *minute * 60 + *second;
    return PlistDate{secondsOf(whole, fraction), std::string(text)};
}

std::optional<std::string> plistDateText(const PlistDate& date) {
    if (!date.text.empty()) return date.text;
    if (!std::isfinite(date.seconds) || std::abs(date.seconds) > kExactSeconds) return std::nullopt;
    // The shortest fixed-point digits that read back as this double: up to
    // 16 before the point and, for the tiniest doubles, about 1075 after it.
    std::array<char, 1200> buffer{};
    const auto [last, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), date.seconds, std::chars_format::fixed);
    if (error != std::errc{}) return std::nullopt;
    std::string_view digits(buffer.data(), static_cast<std::size_t>(last - buffer.data()));
    const bool negative = digits.starts_with('-');
    if (negative) digits.remove_prefix(1);
    const std::size_t point = digits.find('.');
    std::int64_t whole = 0;
    std::from_chars(digits.data(), digits.data() + std::min(point, digits.size()), whole);
    std::string fraction(point == std::string_view::npos ? std::string_view{} : digits.substr(point + 1));
    if (negative) whole = -whole;
    // Rounds the whole part down so the fraction counts forward: -0.75 becomes whole -1 and
    // fraction 25, which prints as 2000-12-31T23:59:59.25Z.
    if (negative && !fraction.empty()) {
        whole -= 1;
        fraction = tensComplement(fraction);
    }

    std::int64_t days = whole / kSecondsPerDay, secondOfDay = whole % kSecondsPerDay;
    // A time before the reference day can leave a negative remainder: -1 gives day 0 and second
    // -1, turned here into day -1 and second 86399.
    if (secondOfDay < 0) {
        days -= 1;
        secondOfDay += kSecondsPerDay;
    }
    const CivilDay civil = civilFromDays(days + kReferenceDay);
    // The sign is written apart from the padding, so year -5 becomes -0005 with four digits.
    std::string text = civil.year < 0 ? fmt::format("-{:04}", -civil.year) : fmt::format("{:04}", civil.year);
    text += fmt::format("-{:02}-{:02}T{:02}:{:02}:{:02}", civil.month, civil.day, secondOfDay / 3600,
                        secondOfDay / 60 % 60, secondOfDay % 60);
    if (!fraction.empty()) text += "." + fraction;
    return text + "Z";
}

} // namespace velmora
