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
    setFixedSize(side, side);
}

void SymbolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(isEnabled() ? (isDown() ? 0.7 : 1.0) : 0.4);
    const double inset = m_side * 0.1;
    paintSymbol(painter, QRectF(rect()).adjusted(inset, inset, -inset, -inset), m_symbol, Theme::text());
}

} // namespace velmora
