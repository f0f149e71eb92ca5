#include "Platform/Clock.h"

#include "Support/WholeNumber.h"

#include <fmt/format.h>

#include <time.h>

#include <algorithm>
#include <system_error>

namespace velmora {
namespace {

using namespace std::chrono;

constexpr sys_seconds kReferenceDate = sys_days{year{2001} / January / 1};

// The whole seconds a Date holds: its nanoseconds cover only about 292 years
// either side of 1970, and converting a time outside them would overflow.
constexpr sys_seconds kEarliest = ceil<seconds>(Date::min());
constexpr sys_seconds kLatest = floor<seconds>(Date::max());

bool readNumber(std::string_view text, std::size_t at, std::size_t digits, int& out) {
    if (at + digits > text.size()) return false;
    const std::string_view piece = text.substr(at, digits);
    // Digits only: a sign would shift the fixed columns of the stamp.
    if (!std::ranges::all_of(piece, [](char c) { return c >= '0' && c <= '9'; })) return false;
    const auto value = parseWhole<int>(piece);
    if (!value) return false;
    out = *value;
    return true;
}

} // namespace

Date systemNow() { return system_clock::now(); }

BootClock::time_point BootClock::now() noexcept {
    // The monotonic clock stops while the machine is suspended; this one does not.
    timespec time{};
    ::clock_gettime(CLOCK_BOOTTIME, &time);
    return time_point(seconds(time.tv_sec) + nanoseconds(time.tv_nsec));
}

std::string iso8601(Date date) {
    const auto seconds = floor<std::chrono::seconds>(date);
    const auto day = floor<days>(seconds);
    const year_month_day ymd{day};
    const hh_mm_ss time{seconds - day};
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", static_cast<int>(ymd.year()),
                       static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), time.hours().count(),
                       time.minutes().count(), time.seconds().count());
}

std::optional<Date> parseIso8601(std::string_view text) {
    // YYYY-MM-DDTHH:MM:SSZ
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z')
        return std::nullopt;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!readNumber(text, 0, 4, y) || !readNumber(text, 5, 2, mo) || !readNumber(text, 8, 2, d) ||
        !readNumber(text, 11, 2, h) || !readNumber(text, 14, 2, mi) || !readNumber(text, 17, 2, s))
        return std::nullopt;
    const year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    if (!ymd.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;
    const sys_seconds time = sys_days{ymd} + hours{h} + minutes{mi} + seconds{s};
    if (time < kEarliest || time > kLatest) return std::nullopt;
    return Date{time};
}

double secondsSinceReferenceDate(Date date) {
    return duration<double>(date - time_point_cast<system_clock::duration>(kReferenceDate)).count();
}

std::optional<Date> dateFromReferenceSeconds(double seconds) {
    // Compared in whole seconds, a second inside each end, so that rounding
    // the double to nanoseconds cannot step past the span.
    const double earliest = static_cast<double>((kEarliest - kReferenceDate).count()) + 1;
    const double latest = static_cast<double>((kLatest - kReferenceDate).count()) - 1;
    if (!(seconds >= earliest && seconds <= latest)) return std::nullopt;
    return time_point_cast<system_clock::duration>(kReferenceDate) +
           duration_cast<system_clock::duration>(duration<double>(seconds));
}

void sleepCountingSuspend(std::chrono::milliseconds duration) {
    timespec until{};
    ::clock_gettime(CLOCK_BOOTTIME, &until);
    const auto total = nanoseconds(until.tv_nsec) + duration_cast<nanoseconds>(duration);
    until.tv_sec += static_cast<time_t>(duration_cast<seconds>(total).count());
    until.tv_nsec = static_cast<long>((total % seconds(1)).count());
    // An absolute end point makes a wait that a signal interrupted resume for the rest only.
    const int interrupted = static_cast<int>(std::errc::interrupted);
    while (::clock_nanosleep(CLOCK_BOOTTIME, TIMER_ABSTIME, &until, nullptr) == interrupted) {
    }
}

} // namespace velmora
