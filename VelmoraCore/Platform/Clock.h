// Clock.h: the dates the core records, and their two text forms.
//
// A Date is a point on the system clock. The journal writes it as ISO 8601
// in UTC with whole seconds; the helper's history reply as seconds since
// 1 January 2001 (the reference date of the app's peers).
//
// BootClock measures spans that must include time the machine spent asleep:
// it counts from boot, suspend included, and setting the wall clock does
// not move it.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

using Date = std::chrono::system_clock::time_point;
// Injected wherever an operation reads the time, so tests can fix it.
using Clock = std::function<Date()>;

[[nodiscard]] Date systemNow();

// A chrono clock over the time since boot, suspend included.
struct BootClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<BootClock>;
    static constexpr bool is_steady = true;

    [[nodiscard]] static time_point now() noexcept;
};

// "2025-03-01T08:15:00Z"; fractions of a second are dropped.
[[nodiscard]] std::string iso8601(Date date);
// Exactly the form iso8601() writes; a fraction of a second, an offset or a
// date the clock cannot hold (it spans about 1678 to 2261) gives nothing.
[[nodiscard]] std::optional<Date> parseIso8601(std::string_view text);

[[nodiscard]] double secondsSinceReferenceDate(Date date);
// Nothing for NaN, an infinity or seconds beyond the clock's span.
[[nodiscard]] std::optional<Date> dateFromReferenceSeconds(double seconds);

// Blocks the calling thread for `duration` measured on a clock that keeps
// counting while the computer sleeps, so a wait begun before a suspend ends
// on time after it. Signals do not shorten it.
void sleepCountingSuspend(std::chrono::milliseconds duration);

} // namespace velmora
