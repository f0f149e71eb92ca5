/*
 * Sets up an icon button of fixed size and paints it from its focus, enabled and pressed states,
 * with the ring beneath the symbol.
 */
#include "Pages/Disk/SymbolButton.h"

#include "Controls/Symbol.h"
#include "Theme/Theme.h"

#include <QPainter>

namespace velmora {

SymbolButton::SymbolButton(std::string symbol, const QString& title, int side, QWidget* parent)
    : QAbstractButton(parent), m_symbol(std::move(symbol)), m_side(side) {
    setToolTip(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(side, side);
}

void SymbolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool focused = hasFocus();
    if (focused) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Theme::accent(), 1.5));
        painter.setBrush(withAlpha(Theme::accent(), 0.3));
        // Moved in by half the pen's width, so the stroke stays inside the widget.
        painter.drawEllipse(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
    }
    // Set after the ring, which therefore keeps its full strength; disabled takes precedence over
    // pressed.
    painter.setOpacity(isEnabled() ? (isDown() ? 0.7 : 1.0) : 0.4);
    // Inside the ring the symbol draws smaller.
    const double inset = m_side * (focused ? 0.28 : 0.1);
    // A side of 20 leaves margins of 2, or 5.6 with focus.
    paintSymbol(painter, QRectF(rect()).adjusted(inset, inset, -inset, -inset), m_symbol, Theme::text());
}

} // namespace velmora
