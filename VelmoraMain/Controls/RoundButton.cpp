#include "Controls/RoundButton.h"

#include "Controls/Fonts.h"
#include "Theme/Theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velmora {

namespace {

constexpr double kTitleSize = 15;
constexpr double kTitleWidth = 70;
constexpr int kHalfCycleMs = 1300;

} // namespace

RoundButton::RoundButton(const QString& title, QWidget* parent)
    : QAbstractButton(parent), m_animation(new QVariantAnimation(this)) {
    setText(title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // One loop is 0 → 1 → 0; each half eases in and out.
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(2 * kHalfCycleMs);
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double t = value.toDouble();
        const double half = t < 0.5 ? 2 * t : 2 - 2 * t;
        m_phase = (1 - std::cos(std::numbers::pi * half)) / 2;
        update();
    });
}

void RoundButton::setStill(bool still) {
    m_still = still;
    updateAnimation();
}

bool RoundButton::breathing() const { return m_animation->state() == QAbstractAnimation::Running; }

double RoundButton::titlePixelSize() const {
    const QFontMetricsF metrics(systemFont(static_cast<int>(kTitleSize), QFont::DemiBold));
    const double width = metrics.horizontalAdvance(text());
    if (width <= kTitleWidth) return kTitleSize;
    return std::max(kTitleSize * 0.7, kTitleSize * kTitleWidth / width);
}

void RoundButton::updateAnimation() {
    const bool wanted = isEnabled() && !m_still && isVisible();
    if (wanted && !breathing()) {
        m_animation->start();
    } else if (!wanted) {
        m_animation->stop();
        m_phase = 0;
        update();
    }
}

void RoundButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) updateAnimation();
    QAbstractButton::changeEvent(event);
}

void RoundButton::showEvent(QShowEvent* event) {
    QAbstractButton::showEvent(event);
    updateAnimation();
}

void RoundButton::hideEvent(QHideEvent* event) {
    QAbstractButton::hideEvent(event);
    updateAnimation();
}

bool RoundButton::hitButton(const QPoint& pos) const {
    const QPointF offset = QPointF(pos) - QRectF(rect()).center();
    return std::hypot(offset.x(), offset.y()) <= 42;
}

void RoundButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : 0.4);
    painter.setPen(Qt::NoPen);
    const QPointF centre = QRectF(rect()).center();

    const double ring = 14 + 8 * m_phase;
    const double discOpacity = 0.07 - 0.04 * m_phase;
    const double disc = 96 + 12 * m_phase;

    QRadialGradient glow(centre, 46 + ring, centre, 40);
    glow.setColorAt(0, withAlpha(Theme::accent(), 0.4));
    glow.setColorAt(1, Qt::transparent);
    QPainterPath band;
    band.addEllipse(centre, 75, 75);
    band.addEllipse(centre, 41, 41);  // odd-even fill leaves the inside open
    painter.setBrush(glow);
    painter.drawPath(band);

    painter.setBrush(withAlpha(Theme::gloss(), discOpacity));
    painter.drawEllipse(centre, disc / 2, disc / 2);

    painter.setBrush(withAlpha(Theme::gloss(), 0.14));
    painter.drawEllipse(centre, 42, 42);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Theme::accent(), 3));
    painter.drawEllipse(centre, 40.5, 40.5);

    QFont font = systemFont(static_cast<int>(kTitleSize), QFont::DemiBold);
    font.setPixelSize(static_cast<int>(std::floor(titlePixelSize())));
    painter.setFont(font);
    painter.setPen(Theme::text());
    const QRectF label(centre.x() - kTitleWidth / 2, centre.y() - 20, kTitleWidth, 40);
    const QString shown = QFontMetricsF(font).elidedText(text(), Qt::ElideRight, kTitleWidth);
    painter.drawText(label, Qt::AlignCenter | Qt::TextSingleLine, shown);
}

} // namespace velmora
