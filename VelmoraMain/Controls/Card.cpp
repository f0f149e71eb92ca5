/*
 * Paints the rounded card background, either through paintCard() on a caller's painter, whose
 * state is restored afterwards, or as the backdrop of a Card widget.
 */
#include "Controls/Card.h"

#include "Theme/Theme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace velmora {

void paintCard(QPainter& painter, const QRectF& rect) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::cardFill());
    painter.drawRoundedRect(rect, 14, 14);
    painter.setPen(QPen(Theme::cardStroke(), 1));
    painter.setBrush(Qt::NoBrush);
    // The pen straddles its path, so half a pixel of inset keeps the border inside rect.
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 13.5, 13.5);
    painter.restore();
}

Card::Card(int padding, QWidget* parent) : QWidget(parent), m_body(new QVBoxLayout(this)) {
    m_body->setContentsMargins(padding, padding, padding, padding);
}

void Card::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintCard(painter, rect());
}

} // namespace velmora
