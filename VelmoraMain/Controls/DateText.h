// DateText.h: a moment as the pages show it, in the user's locale's short
// form with the year written whole: a two-digit year makes 1861, 1961 and
// 2261 read alike.
//
// Dates follow the default locale unless the app gave them one of their
// own: the environment may name a locale for numbers and none for dates.
#pragma once

#include "Platform/Clock.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>

namespace velmora {

// The locale every date and time below is written in; none gives back the default's.
void useDatesLocale(std::optional<QLocale> locale);
[[nodiscard]] QLocale datesLocale();

// Date and time to the minute ("27.05.2026 18:26" in Czech).
[[nodiscard]] QString dateTimeText(Date date);
[[nodiscard]] QString dateTimeText(const QDateTime& moment);
// The day alone ("27.05.2026").
[[nodiscard]] QString dayText(Date date);
// The time of day alone ("18:26").
[[nodiscard]] QString timeOfDayText(Date date);

} // namespace velmora
