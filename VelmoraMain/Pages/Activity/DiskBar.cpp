/*
 * Draws disk parts as adjoining rectangles inside a rounded track. setParts() stores the byte
 * counts and asks for a repaint; widths are worked out from them at paint time, so resizing needs
 * no new data.
 */
#include "Pages/Activity/DiskBar.h"

#include "Theme/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace velmora {

DiskBar::DiskBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(18);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DiskBar::setParts(std::vector<DiskPart> parts, std::int64_t scale) {
    m_parts = std::move(parts);
    // The scale is a divisor, so it is kept at 1 or more.
    m_scale = std::max<std::int64_t>(scale, 1);
    update();
}

// At a width of 400 and a scale of 200, a part of 50 bytes gets 100 pixels.
std::vector<double> DiskBar::partWidths() const {
    std::vector<double> widths;
    for (const DiskPart& part : m_parts)
        widths.push_back(static_cast<double>(part.bytes) * width() / static_cast<double>(m_scale));
    return widths;
}

void DiskBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    painter.setClipPath(capsule);
    painter.fillRect(rect(), Theme::track());
    double x = 0;
    const std::vector<double> widths = partWidths();
    for (std::size_t i = 0; i < m_parts.size(); ++i) {
        painter.fillRect(QRectF(x, 0, widths[i], height()), m_parts[i].color);
        x += widths[i];
    }
}

} // namespace velmora
