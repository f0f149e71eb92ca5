/*
 * Draws a value as a filled capsule on a track. The setters keep the raw value and ask for a
 * repaint; fraction() limits it only when it is read, so painting and callers see the same figure.
 */
#include "Controls/Meter.h"

#include "Theme/Theme.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace velmora {

Meter::Meter(double value, QColor color, QWidget* parent) : QWidget(parent), m_value(value), m_color(color) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(6);
}

void Meter::setValue(double value) {
    m_value = value;
    update();
}

void Meter::setColor(QColor color) {
    m_color = color;
    update();
}

double Meter::fraction() const {
    // Caught first because std::clamp hands NaN back: its comparisons with the bounds are both
    // false.
    if (std::isnan(m_value)) return 0;
    return std::clamp(m_value, 0.0, 1.0);
}

void paintCapsuleBar(QWidget& widget, double left, double width, QColor color) {
    QPainter painter(&widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track = widget.rect();
    const double radius = track.height() / 2;
    painter.setBrush(Theme::track());
    painter.drawRoundedRect(track, radius, radius);
    if (width <= 0) return;
    painter.setBrush(color);
    painter.drawRoundedRect(QRectF(left, track.top(), width, track.height()), radius, radius);
}

void Meter::paintEvent(QPaintEvent*) {
    // A meter 120 pixels wide at 0.25 fills 30.
    paintCapsuleBar(*this, 0, width() * fraction(), m_color);
}

} // namespace velmora
