// Symbol.h: the app's symbol names drawn as tinted monochrome icons.
//
// Most names map to an icon of the desktop theme (Adwaita), loaded through
// QIcon::fromTheme and recoloured; the few with no fitting theme icon (the
// wand, the sparkles, the raised hand, the two shields, the self-test's
// filled check and cross, the clockwise arrow and the left chevron) are
// drawn here with paths. An unknown name, or a
// theme icon that cannot be found, draws nothing.
#pragma once

#include <QColor>
#include <QRectF>

#include <string_view>

class QPainter;

namespace velmora {

void paintSymbol(QPainter& painter, const QRectF& box, std::string_view symbol, const QColor& color);

} // namespace velmora
