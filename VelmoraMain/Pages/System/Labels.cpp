/*
 * Paints one symbol in a widget fixed at 16 by 16 pixels, so a layout cannot stretch it and rect()
 * matches the size hint.
 */
#include "Pages/System/Labels.h"

#include "Controls/Symbol.h"

#include <QPainter>

namespace velmora {

SymbolLabel::SymbolLabel(std::string symbol, QColor color, QWidget* parent)
    : QWidget(parent), m_symbol(std::move(symbol)), m_color(color) {
    setFixedSize(16, 16);
}

void SymbolLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintSymbol(painter, QRectF(rect()), m_symbol, m_color);
}

} // namespace velmora
