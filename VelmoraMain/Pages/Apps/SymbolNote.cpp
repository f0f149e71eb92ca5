#include "Pages/Apps/SymbolNote.h"

#include "Controls/Symbol.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace velmora {

SymbolNote::SymbolNote(std::string_view symbol, QColor color, const QFont& font, QWidget* parent)
    : QWidget(parent), m_symbol(symbol), m_color(color), m_text(new QLabel(this)) {
    auto* row = new QHBoxLayout(this);
    const int line = QFontMetrics(font).height();
    row->setContentsMargins(line + 6, 0, 0, 0);
    m_text->setFont(font);
    m_text->setTextFormat(Qt::PlainText);
    // Lines break only at the text's line feeds (the system parts are one
    // path a line); a long line is cut at the pane's edge rather than widening it.
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, color);
    m_text->setPalette(palette);
    row->addWidget(m_text, 1);
}

void SymbolNote::setText(const QString& text) { m_text->setText(text); }

void SymbolNote::setWordWrap(bool on) {
    m_text->setWordWrap(on);
    m_text->setSizePolicy(on ? QSizePolicy::Preferred : QSizePolicy::Ignored, QSizePolicy::Minimum);
}
QString SymbolNote::text() const { return m_text->text(); }

void SymbolNote::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double line = m_text->fontMetrics().height();
    paintSymbol(painter, QRectF(0, 0, line, line), m_symbol, m_color);
}

} // namespace velmora
