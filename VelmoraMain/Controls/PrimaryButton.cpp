#include "Controls/PrimaryButton.h"

#include "Controls/Fonts.h"
#include "Theme/Theme.h"

#include <QFontMetrics>
#include <QPainter>

namespace velmora {

TextButton::TextButton(const QString& text, Look look, QWidget* parent)
    : QAbstractButton(parent), m_look(std::move(look)) {
    setText(text);
    setFont(m_look.font);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TextButton::sizeHint() const {
    const QFontMetrics metrics(m_look.font);
    const QSize label(metrics.horizontalAdvance(text()), metrics.height());
    return label.grownBy(m_look.padding);
}

double TextButton::drawnOpacity() const {
    if (!isEnabled()) return 0.4;
    return isDown() ? m_look.pressedOpacity : 1.0;
}

void TextButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(drawnOpacity());
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_look.fill);
    painter.drawRoundedRect(rect(), 8, 8);
    painter.setPen(m_look.label);
    painter.setFont(m_look.font);
    painter.drawText(rect().marginsRemoved(m_look.padding), Qt::AlignCenter | Qt::TextSingleLine, text());
}

PrimaryButton::PrimaryButton(const QString& text, QWidget* parent)
    : TextButton(text, {bodyFont(QFont::DemiBold), Theme::ink(), Theme::accent(), QMargins(14, 6, 14, 6), 0.75},
                 parent) {}

PillButton::PillButton(const QString& text, QWidget* parent)
    : TextButton(text, {systemFont(13, QFont::DemiBold), Theme::accent(), Theme::well(), QMargins(16, 8, 16, 8), 0.7},
                 parent) {}

} // namespace velmora
