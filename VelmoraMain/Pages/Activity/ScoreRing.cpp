/*
 * Paints a score as an arc over a full track, with the number in the middle; setScore() stores the
 * value and schedules the repaint that reads it.
 */
#include "Pages/Activity/ScoreRing.h"

#include "Controls/Fonts.h"
#include "Theme/Theme.h"

#include <QPainter>

namespace velmora {

ScoreRing::ScoreRing(QWidget* parent) : QWidget(parent) {
    setFixedSize(154, 154);
    setAccessibleName(tr("skóre pořádku"));
}

void ScoreRing::setScore(std::optional<int> score) {
    m_score = score;
    setAccessibleDescription(centreText());
    update();
}

QString ScoreRing::centreText() const { return m_score ? QString::number(*m_score) : QStringLiteral("–"); }

void ScoreRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset is half the 14-wide pen: the 140-pixel circle's stroke then reaches the widget's
    // edge without being cut.
    const QRectF ring = QRectF(rect()).adjusted(7, 7, -7, -7);
    painter.setPen(QPen(Theme::track(), 14));
    painter.drawEllipse(ring);
    // Out-of-range scores are clamped for the arc, while the text shows them as given. Score 75
    // gives 0.75 × 5760 = 4320 units, negated to run clockwise.
    const double fraction = m_score ? std::clamp(*m_score / 100.0, 0.0, 1.0) : 0.0;
    // At zero nothing is drawn, since round caps could still leave a dot.
    if (fraction > 0) {
        painter.setPen(QPen(Theme::accent(), 14, Qt::SolidLine, Qt::RoundCap));
        // Qt counts angles anticlockwise from 3 o'clock in sixteenths of a degree.
        painter.drawArc(ring, 90 * 16, -static_cast<int>(fraction * 360 * 16));
    }
    painter.setPen(Theme::text());
    QFont number = systemFont(48, QFont::Thin);
    painter.setFont(number);
    const QRectF upper(0, 30, width(), 60);
    painter.drawText(upper, Qt::AlignHCenter | Qt::AlignBottom, centreText());
    painter.setFont(systemFont(13));
    painter.setPen(Theme::textSecondary());
    painter.drawText(QRectF(0, 92, width(), 20), Qt::AlignHCenter | Qt::AlignTop, tr("skóre pořádku"));
}

} // namespace velmora
