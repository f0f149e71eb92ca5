/*
 * Shows a coloured symbol beside word-wrapped plain text: the layout places the text, and
 * paintEvent() draws the symbol in the margin kept free for it.
 */
#include "Pages/Apps/SymbolLabel.h"

#include "Controls/Symbol.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace velmora {

SymbolLabel::SymbolLabel(std::string_view symbol, QColor color, const QFont& font, QWidget* parent)
    : QWidget(parent), m_symbol(symbol), m_color(color), m_text(new QLabel(this)) {
    auto* row = new QHBoxLayout(this);
    const int line = QFontMetrics(font).height();
    // A line height of 16 reserves 22 pixels: 16 for the symbol's square and 6 as a gap.
    row->setContentsMargins(line + 6, 0, 0, 0);
    m_text->setFont(font);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, color);
    m_text->setPalette(palette);
    row->addWidget(m_text, 1);
}

void SymbolLabel::setText(const QString& text) { m_text->setText(text); }
QString SymbolLabel::text() const { return m_text->text(); }

void SymbolLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The square stays one line high, however many lines the text wraps to.
    const double line = m_text->fontMetrics().height();
    paintSymbol(painter, QRectF(0, 0, line, line), m_symbol, m_color);
}

} // namespace velmora
