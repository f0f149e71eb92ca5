// DateText.h: a moment as the pages show it, in the user's locale's short
// form with the year written whole: a two-digit year makes 1861, 1961 and
// 2261 read alike.
#pragma once

#include "Platform/Clock.h"

#include <QDateTime>
#include <QString>

namespace velmora {

// Date and time to the minute ("27.05.2026 18:26" in Czech).
[[nodiscard]] QString dateTimeText(Date date);
[[nodiscard]] QString dateTimeText(const QDateTime& moment);
// The day alone ("27.05.2026").
[[nodiscard]] QString dayText(Date date);

} // namespace velmora
