/*
 * Renders the gradient and the glow into a cached pixmap and answers each paint event by copying
 * just the exposed rectangles out of it.
 */
#include "Theme/WindowBackground.h"

#include "Theme/Theme.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>

namespace velmora {

WindowBackground::WindowBackground(QWidget* parent) : QWidget(parent) {
    // Tells Qt not to erase the widget first, which obliges paintEvent() to cover every exposed
    // pixel; the opaque gradient under the glow does so.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void WindowBackground::paintEvent(QPaintEvent* event) {
    const qreal ratio = devicePixelRatioF();
    // The cache is kept in device pixels: 1000 by 700 at a ratio of 1.5 needs 1500 by 1050. A move
    // to a screen with another ratio rebuilds it, as a resize does.
    if (m_picture.size() != size() * ratio || m_picture.devicePixelRatio() != ratio) {
        m_picture = QPixmap(size() * ratio);
        // With the ratio set before painting, paintBackdrop() can work in the widget's logical
        // coordinates.
        m_picture.setDevicePixelRatio(ratio);
        QPainter painter(&m_picture);
        paintBackdrop(painter);
    }
    QPainter painter(this);
    // The target is in logical units and the source in device pixels: at ratio 2, an area at (10,
    // 20) of 30 by 40 is read from (20, 40) at 60 by 80.
    for (const QRect& area : event->region())
        painter.drawPixmap(area, m_picture, QRectF(area.topLeft() * ratio, area.size() * ratio));
}

void WindowBackground::paintBackdrop(QPainter& painter) const {
    const QRectF area = rect();
    const Gradient backdrop = Theme::backdrop();
    QLinearGradient linear(area.topLeft(), area.bottomRight());
    linear.setColorAt(0, backdrop[0]);
    linear.setColorAt(1, backdrop[1]);
    painter.fillRect(area, linear);

    // In a window of 1000 by 700 the centre lies at (720, 210) and the radius is 500. The glow is
    // translucent, so it has to be filled after the gradient.
    const QPointF centre(area.width() * 0.72, area.height() * 0.3);
    QRadialGradient glow(centre, std::max(area.width() / 2, 1.0));
    glow.setColorAt(0, Theme::glow());
    glow.setColorAt(1, Qt::transparent);
    painter.fillRect(area, glow);
}

} // namespace velmora
