// TextLabel.h: a plain-text label in one of the app's fonts and colours.
//
// The text is shown as it stands: never read as rich text, so a path or a
// name with "<" or "&" in it appears unchanged.
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>

namespace velmora {

[[nodiscard]] QLabel* textLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);

} // namespace velmora
