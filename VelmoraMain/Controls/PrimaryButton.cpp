/*
 * Draws flat rounded text buttons from a Look, which the two subclasses fill in and the base class
 * measures and paints with. sizeHint() and paintEvent() measure with the same font and padding, so
 * at the hinted size the label just fits. A symbol takes a square as tall as the text line plus a
 * gap, and both methods count it through symbolWidth().
 */
#include "Controls/PrimaryButton.h"

#include "Controls/Fonts.h"
#include "Controls/Symbol.h"
#include "Theme/Theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace velmora {

TextButton::TextButton(const QString& text, Look look, QWidget* parent)
    : QAbstractButton(parent), m_look(std::move(look)) {
    setText(text);
    setFont(m_look.font);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

namespace {

constexpr int kSymbolGap = 6;

} // namespace

void TextButton::setSymbol(std::string_view symbol) {
    // Only a view is kept, so the characters must live as long as the button uses them.
    m_symbol = symbol;
    updateGeometry();
    update();
}

int TextButton::symbolWidth() const {
    return m_symbol.empty() ? 0 : QFontMetrics(m_look.font).height() + kSymbolGap;
}

QSize TextButton::sizeHint() const {
    const QFontMetrics metrics(m_look.font);
    const QSize label(symbolWidth() + metrics.horizontalAdvance(text()), metrics.height());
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
    const QRect inside = rect().marginsRemoved(m_look.padding);
    const int textWidth = QFontMetrics(m_look.font).horizontalAdvance(text());
    // Symbol and label are centred as one block; in a button too narrow for them the block starts
    // at the padding, not left of it.
    const int left = inside.left() + std::max(0, (inside.width() - symbolWidth() - textWidth) / 2);
    if (!m_symbol.empty()) {
        const int side = QFontMetrics(m_look.font).height();
        paintSymbol(painter, QRectF(left, inside.center().y() - side / 2.0, side, side), m_symbol, m_look.label);
    }
    // QRect::right() is left + width - 1, hence the + 1: with no symbol, left 14 and inner width
    // 100, right() is 113 and the label gets 113 - 14 + 1 = 100.
    painter.drawText(QRect(left + symbolWidth(), inside.top(), inside.right() - left - symbolWidth() + 1, inside.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    // Reached by the keyboard: a ring in the label's colour just inside the
    // edge, which reads on the button's own fill where the style's would not.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        // A press dims the button but not its focus ring.
        painter.setOpacity(1.0);
        painter.setPen(QPen(m_look.label, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 6, 6);
    }
}

PrimaryButton::PrimaryButton(const QString& text, QWidget* parent)
    : TextButton(text, {bodyFont(QFont::DemiBold), Theme::ink(), Theme::accent(), QMargins(14, 6, 14, 6), 0.75},
                 parent) {}

PillButton::PillButton(const QString& text, QWidget* parent)
    : TextButton(text, {systemFont(13, QFont::DemiBold), Theme::accent(), Theme::well(), QMargins(16, 8, 16, 8), 0.7},
                 parent) {}

} // namespace velmora
