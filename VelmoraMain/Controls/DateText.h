// DateText.h: a moment as the pages show it, in the user's locale's short form.
#pragma once

#include "Platform/Clock.h"

#include <QString>

namespace velmora {

// Date and time to the minute ("27.05.26 18:26" in Czech).
[[nodiscard]] QString dateTimeText(Date date);
// The day alone ("27.05.26").
[[nodiscard]] QString dayText(Date date);

} // namespace velmora
