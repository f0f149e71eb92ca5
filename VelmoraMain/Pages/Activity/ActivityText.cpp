/*
 * Pairs a wrapping text label, placed by a layout, with a symbol painted by hand into the margin
 * left free for it.
 */
#include "Pages/Activity/ActivityText.h"

#include "Controls/Symbol.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>

namespace velmora {

SymbolLine::SymbolLine(std::string symbol, const QString& text, const QFont& font, QColor color, QWidget* parent)
    : QWidget(parent), m_symbol(std::move(symbol)), m_color(color), m_box(QFontMetrics(font).height()),
      m_text(textLabel(text, font, color, this)) {
    auto* row = new QHBoxLayout(this);
    // The symbol's square is as wide as the font is high, plus a gap of 6: at height 16 the text
    // starts at 22.
    row->setContentsMargins(m_box + 6, 0, 0, 0);
    row->setSpacing(0);
    m_text->setWordWrap(true);
    m_text->setVisible(!text.isEmpty());
    row->addWidget(m_text, 1);
    setMinimumHeight(m_box);
    setMinimumWidth(m_box);
}

QString SymbolLine::text() const { return m_text->text(); }

void SymbolLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Beside a text the symbol keeps to its first line; alone it is centred.
    const int top = m_text->isVisible() ? m_text->geometry().top() : (height() - m_box) / 2;
    paintSymbol(painter, QRectF(0, top, m_box, m_box), m_symbol, m_color);
}

} // namespace velmora
