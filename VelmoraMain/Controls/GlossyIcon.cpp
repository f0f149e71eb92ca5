/*
 * Draws the tile in layers, from the shadow up through the fill and rim to the symbol. The
 * widget's paintEvent() and outside callers share the static paint(), which takes all it needs as
 * arguments.
 */
#include "Controls/GlossyIcon.h"

#include "Controls/Symbol.h"

#include <QLinearGradient>
#include <QPainter>

namespace velmora {

GlossyIcon::GlossyIcon(std::string symbol, Gradient colors, QWidget* parent)
    : QWidget(parent), m_symbol(std::move(symbol)), m_colors(colors) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GlossyIcon::paint(QPainter& painter, const QRectF& box, std::string_view symbol, const Gradient& colors) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    // A soft shadow of radius 2: a few widening, fainter layers 1.5 below.
    const QColor shadow = Theme::shadow();
    // Widest and faintest first: layer 2 reaches 1.4 pixels out at 0.35, layer 1 0.7 at 0.55, and
    // layer 0 keeps the box's size at 0.75.
    for (int layer = 2; layer >= 0; --layer) {
        painter.setBrush(withAlpha(shadow, 0.35 + 0.2 * (2 - layer)));
        painter.drawRoundedRect(box.translated(0, 1.5).adjusted(-layer * 0.7, -layer * 0.7, layer * 0.7, layer * 0.7),
                                7 + layer * 0.7, 7 + layer * 0.7);
    }

    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0, colors[0]);
    fill.setColorAt(1, colors[1]);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 7, 7);

    QLinearGradient rim(box.topLeft(), box.bottomLeft());
    rim.setColorAt(0, withAlpha(Theme::gloss(), 0.5));
    rim.setColorAt(0.5, Qt::transparent);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QBrush(rim), 1));
    // Half a pixel inward keeps the 1-pixel pen inside the box.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 6.5, 6.5);
    painter.restore();

    const QRectF glyph(box.center() - QPointF(7, 7), QSizeF(14, 14));
    paintSymbol(painter, glyph, symbol, Theme::text());
}

void GlossyIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Leaves room for the shadow in the 28-pixel hint: its lowest edge is 25 + 1.5 + 1.4 = 27.9.
    paint(painter, QRectF(2, 1, 24, 24), m_symbol, m_colors);
}

} // namespace velmora
