// PlainToolTip.h: a tool tip that shows a name or a path exactly.
//
// Qt shows a tool tip as rich text when it looks like markup. plainToolTip()
// answers a text that looks like markup escaped in a paragraph of its own,
// and any other text unchanged, so the tip reads the same either way.
#pragma once

#include <QString>

namespace velmora {

[[nodiscard]] QString plainToolTip(const QString& text);

} // namespace velmora
