/*
 * Draws a single line shortened to the widget's present width, while the size hint reports the
 * width of the whole text.
 */
#include "Pages/Disk/ElidedLabel.h"

#include "Theme/Theme.h"

#include <QPainter>

#include <cmath>

namespace velmora {

ElidedLabel::ElidedLabel(QString text, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_color(Theme::text()) {
    // Layouts disregard the width hint unless the owner sets another policy.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void ElidedLabel::setText(QString text) {
    // Equal text skips a needless new layout.
    if (m_text == text) return;
    m_text = std::move(text);
    updateGeometry();
    update();
}

void ElidedLabel::setColor(QColor color) {
    m_color = color;
    update();
}

QSize ElidedLabel::sizeHint() const {
    // Advances are fractional; round up so the full text never gets cut at its own width.
    return {static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_text))) + 1, fontMetrics().height()};
}

// Zero width lets a layout shrink the label as far as it must.
QSize ElidedLabel::minimumSizeHint() const { return {0, fontMetrics().height()}; }

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(m_color);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font()).elidedText(m_text, Qt::ElideMiddle, width()));
}

} // namespace velmora
