/*
 * Lays a number and its unit side by side and picks their font size from the width the line is
 * given. The full-size fonts are kept apart from the labels, so each resize computes the scale
 * from the natural width and never from an already shrunken text.
 */
#include "Controls/ValueLine.h"

#include "Controls/TextLabel.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

constexpr int kValueGap = 4;

QFont scaledFont(QFont font, double scale) {
    // Rounding down keeps the text from outgrowing its share: 48 pixels at 0.7 gives 33, not 34.
    // The font must have its size set in pixels, since pixelSize() answers -1 for one set in
    // points.
    font.setPixelSize(std::max(1, static_cast<int>(std::floor(font.pixelSize() * scale))));
    return font;
}

int lineTextWidth(const QFont& font, const QString& text) {
    return text.isEmpty() ? 0 : QFontMetrics(font).horizontalAdvance(text);
}

} // namespace

ValueLine::ValueLine(const QString& number, const QFont& numberFont, const QColor& numberColor, const QString& unit,
                     const QFont& unitFont, const QColor& unitColor, QWidget* parent)
    : QWidget(parent),
      m_number(textLabel(number, numberFont, numberColor, this)),
      m_unit(textLabel(unit, unitFont, unitColor, this)),
      m_numberFont(numberFont),
      m_unitFont(unitFont) {
    m_number->setObjectName(QStringLiteral("number"));
    m_unit->setObjectName(QStringLiteral("unit"));
    // A hidden label takes no width and no spacing in the layout, which matches naturalWidth()
    // leaving out the gap when there is no unit.
    m_unit->setVisible(!unit.isEmpty());
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(kValueGap);
    // The labels' own widths at full size are no minimum: the fonts shrink instead.
    line->setSizeConstraint(QLayout::SetNoConstraint);
    line->addStretch(1);
    line->addWidget(m_number, 0, Qt::AlignBaseline);
    line->addWidget(m_unit, 0, Qt::AlignBaseline);
    line->addStretch(1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

int ValueLine::naturalWidth() const {
    const int unit = lineTextWidth(m_unitFont, m_unit->text());
    return lineTextWidth(m_numberFont, m_number->text()) + (unit > 0 ? kValueGap + unit : 0);
}

QSize ValueLine::sizeHint() const {
    return {naturalWidth(), std::max(QFontMetrics(m_numberFont).height(), QFontMetrics(m_unitFont).height())};
}

QSize ValueLine::minimumSizeHint() const {
    return {static_cast<int>(std::ceil(naturalWidth() * kSmallest)), sizeHint().height()};
}

void ValueLine::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int natural = naturalWidth();
    applyScale(natural <= 0 ? 1.0 : std::clamp(static_cast<double>(width()) / natural, kSmallest, 1.0));
}

void ValueLine::applyScale(double scale) {
    if (scale == m_scale) return;
    m_scale = scale;
    m_number->setFont(scaledFont(m_numberFont, scale));
    m_unit->setFont(scaledFont(m_unitFont, scale));
}

} // namespace velmora
