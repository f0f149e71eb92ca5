/*
 * Shows a badge as a painted circle with a symbol and, below it, a title label placed by a layout.
 * The lit state is fixed at construction and decides the label's colour there and the shadow,
 * fill, rim and symbol colour on each paint.
 */
#include "Pages/Activity/Badge.h"

#include "Controls/Fonts.h"
#include "Controls/Symbol.h"
#include "Pages/Activity/ActivityText.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QVBoxLayout>

namespace velmora {

namespace {
constexpr int kCircle = 54;
constexpr int kTop = 2;
constexpr double kBadgeShadowDrop = 4;
constexpr double kBadgeShadowBlur = 5;
} // namespace

Badge::Badge(const QString& title, std::string symbol, Gradient colors, bool lit, QWidget* parent)
    : QWidget(parent), m_symbol(std::move(symbol)), m_colors(colors), m_lit(lit),
      m_title(textLabel(title, systemFont(12), lit ? Theme::text() : Theme::textTertiary(), this)) {
    auto* column = new QVBoxLayout(this);
    // The top margin keeps the title clear of the painted circle: 2 + 54 + 10 puts it at 66
    // pixels.
    column->setContentsMargins(0, kTop + kCircle + 10, 0, 0);
    m_title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_title->setWordWrap(true);
    m_title->setMaximumHeight(m_title->fontMetrics().lineSpacing() * 3);
    column->addWidget(m_title);
    column->addStretch(1);
    setAccessibleName(title);
    setAccessibleDescription(lit ? tr("Získaný") : tr("Zatím ne"));
}

QString Badge::title() const { return m_title->text(); }

void Badge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle((width() - kCircle) / 2.0, kTop, kCircle, kCircle);
    if (m_lit) {
        // A soft shadow 4 pixels down: full strength inside the circle's edge,
        // fading to nothing kBadgeShadowBlur pixels beyond it.
        const QRectF shade = circle.translated(0, kBadgeShadowDrop);
        const double outer = kCircle / 2.0 + kBadgeShadowBlur;
        QRadialGradient shadow(shade.center(), outer);
        shadow.setColorAt(0, Theme::shadow());
        // The radius is 27 + 5 = 32, so this stop lies at (27 - 5) / 32, about 0.69: the fade runs
        // from 22 to 32 pixels around the circle's edge.
        shadow.setColorAt((kCircle / 2.0 - kBadgeShadowBlur) / outer, Theme::shadow());
        shadow.setColorAt(1, Qt::transparent);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shadow);
        painter.drawEllipse(shade.center(), outer, outer);
    }
    QLinearGradient fill(circle.topLeft(), circle.bottomLeft());
    // Unlit, both stops are the same, which makes the gradient a flat fill.
    fill.setColorAt(0, m_lit ? m_colors[0] : withAlpha(Qt::white, 0.1));
    fill.setColorAt(1, m_lit ? m_colors[1] : withAlpha(Qt::white, 0.1));
    painter.setBrush(fill);
    if (m_lit) {
        // The gradient ends at the centre and stays transparent past it, so only the upper left of
        // the rim shines.
        QLinearGradient rim(circle.topLeft(), circle.center());
        rim.setColorAt(0, withAlpha(Qt::white, 0.5));
        rim.setColorAt(1, Qt::transparent);
        painter.setPen(QPen(QBrush(rim), 1.5));
    } else {
        // Without this the painter's default pen would outline the unlit circle.
        painter.setPen(Qt::NoPen);
    }
    painter.drawEllipse(circle);
    const QRectF glyph = QRectF(0, 0, 24, 24).translated(circle.center() - QPointF(12, 12));
    paintSymbol(painter, glyph, m_symbol, m_lit ? Theme::text() : withAlpha(Qt::white, 0.4));
}

} // namespace velmora
