/*
 * Lays out the sentence as a child label and paints the symbol beside it by hand, both taking
 * their colour from the one flag set at construction.
 */
#include "Pages/Safety/StepLine.h"

#include "Controls/Fonts.h"
#include "Controls/Symbol.h"
#include "Controls/TextLabel.h"
#include "Theme/Theme.h"

#include <QHBoxLayout>
#include <QPainter>

namespace velmora {

namespace {
constexpr double kSymbolSize = 16;
}

StepLine::StepLine(const QString& name, bool ok, QWidget* parent)
    : QWidget(parent), m_ok(ok), m_text(textLabel(name, bodyFont(), ok ? Theme::success() : Theme::danger(), this)) {
    auto* row = new QHBoxLayout(this);
    // The left margin of 16 + 8 = 24 pixels keeps the label clear of the painted symbol.
    row->setContentsMargins(static_cast<int>(kSymbolSize) + 8, 0, 0, 0);
    row->addWidget(m_text, 1);
}

QString StepLine::text() const { return m_text->text(); }
QColor StepLine::color() const { return m_ok ? Theme::success() : Theme::danger(); }

void StepLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Centres the symbol on the label: one 40 high at top 0 gives (40 - 16) / 2 + 0 = 12.
    const double top = (m_text->geometry().height() - kSymbolSize) / 2 + m_text->geometry().top();
    paintSymbol(painter, QRectF(0, top, kSymbolSize, kSymbolSize), m_ok ? "checkmark.circle.fill" : "xmark.octagon.fill",
                color());
}

} // namespace velmora
