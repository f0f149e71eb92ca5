#include "Theme/WindowBackground.h"

#include "Theme/Theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>

namespace velmora {

WindowBackground::WindowBackground(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void WindowBackground::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF area = rect();
    const Gradient backdrop = Theme::backdrop();
    QLinearGradient linear(area.topLeft(), area.bottomRight());
    linear.setColorAt(0, backdrop[0]);
    linear.setColorAt(1, backdrop[1]);
    painter.fillRect(area, linear);

    const QPointF centre(area.width() * 0.72, area.height() * 0.3);
    QRadialGradient glow(centre, std::max(area.width() / 2, 1.0));
    glow.setColorAt(0, Theme::glow());
    glow.setColorAt(1, Qt::transparent);
    painter.fillRect(area, glow);
}

} // namespace velmora
