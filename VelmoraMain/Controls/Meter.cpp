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
    if (std::isnan(m_value)) return 0;
    return std::clamp(m_value, 0.0, 1.0);
}

void Meter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track = rect();
    const double radius = track.height() / 2;
    painter.setBrush(Theme::track());
    painter.drawRoundedRect(track, radius, radius);
    const double filled = track.width() * fraction();
    if (filled <= 0) return;
    painter.setBrush(m_color);
    painter.drawRoundedRect(QRectF(track.left(), track.top(), filled, track.height()), radius, radius);
}

} // namespace velmora
