/*
 * Draws a round button whose halo breathes in discrete steps, painting each step once and reusing
 * the picture. updateAnimation() decides whether the halo should move, and runs after each change
 * of enabled state, visibility, stillness or window state. While it moves, a single-shot timer
 * leads to tick(), which reads the step from the clock, asks for a repaint if it changed and arms
 * the timer for the next change. paintEvent() then shows the picture for m_step, drawing it first
 * if the cache has none that fits.
 */
#include "Controls/RoundButton.h"

#include "Controls/Fonts.h"
#include "Theme/Theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velmora {

namespace {

constexpr double kTitleSize = 15;
constexpr double kTitleWidth = 70;
constexpr int kHalfCycleMs = 1300;
constexpr int kCycleMs = 2 * kHalfCycleMs;

// Phase at `elapsed` ms: 0 → 1 → 0 over two half cycles, each eased in and out.
double breathingPhase(qint64 elapsed) {
    const double t = static_cast<double>(elapsed % kCycleMs) / kCycleMs;
    const double half = t < 0.5 ? 2 * t : 2 - 2 * t;
    // stepMoments() inverts this formula; a different easing here needs a matching inverse there,
    // or the timer wakes at the wrong moments.
    return (1 - std::cos(std::numbers::pi * half)) / 2;
}

int drawnStep(qint64 elapsed) {
    return static_cast<int>(std::lround(breathingPhase(elapsed) * RoundButton::kPhaseSteps));
}

// The moments within one cycle (ms, ascending) at which the drawn step
// changes: where the eased phase crosses the middle between two steps. The
// button wakes only at these moments, not at a fixed frame rate.
const std::vector<int>& stepMoments() {
    static const std::vector<int> kMoments = [] {
        std::vector<int> moments;
        for (int step = 0; step < RoundButton::kPhaseSteps; ++step) {
            const double boundary = (step + 0.5) / RoundButton::kPhaseSteps;
            // Solves (1 - cos(pi * half)) / 2 = boundary for half. For step 0 the boundary is
            // 0.03125 and half about 0.113, or 147.07 ms, so the first whole millisecond with step
            // 1 is 148.
            const double half = std::acos(1 - 2 * boundary) / std::numbers::pi;
            const int rising = static_cast<int>(std::ceil(half * kHalfCycleMs));
            moments.push_back(rising);
            // The way down mirrors the way up, and the + 1 lands just past the crossing: 2600 -
            // 148 + 1 = 2453 is the first millisecond back at step 0.
            moments.push_back(kCycleMs - rising + 1);
        }
        std::ranges::sort(moments);
        return moments;
    }();
    return kMoments;
}

} // namespace

RoundButton::RoundButton(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    m_ticks.setSingleShot(true);
    connect(&m_ticks, &QTimer::timeout, this, &RoundButton::tick);
}

void RoundButton::setStill(bool still) {
    m_still = still;
    updateAnimation();
}

// Each tick arms the single-shot timer again, so outside tick() it is active exactly while the
// halo moves.
bool RoundButton::breathing() const { return m_ticks.isActive(); }

double RoundButton::titlePixelSize() const {
    const QFontMetricsF metrics(systemFont(static_cast<int>(kTitleSize), QFont::DemiBold));
    const double width = metrics.horizontalAdvance(text());
    if (width <= kTitleWidth) return kTitleSize;
    // A title 84 wide gives 15 * 70 / 84 = 12.5; from 100 wide on, the result stays at 10.5 and
    // paintPicture() elides what does not fit.
    return std::max(kTitleSize * 0.7, kTitleSize * kTitleWidth / width);
}

void RoundButton::updateAnimation() {
    const bool wanted = isEnabled() && !m_still && isVisible() && !(m_window && m_window->isMinimized());
    // The clock starts only from rest, so a repeated call while breathing does not throw the halo
    // back to phase 0.
    if (wanted && !breathing()) {
        m_clock.start();
        scheduleNextStep(0);
    } else if (!wanted && breathing()) {
        m_ticks.stop();
    }
    if (!wanted && m_step != 0) {
        m_step = 0;
        update();
    }
}

void RoundButton::tick() {
    const qint64 now = m_clock.elapsed();
    // The step comes from elapsed time, not from counting ticks: a late tick skips steps without
    // falling behind, and an early one finds the step unchanged and waits again for the same
    // moment.
    if (const int step = drawnStep(now); step != m_step) {
        m_step = step;
        update();
    }
    scheduleNextStep(now);
}

void RoundButton::scheduleNextStep(qint64 now) {
    const std::vector<int>& moments = stepMoments();
    const int at = static_cast<int>(now % kCycleMs);
    const auto next = std::ranges::upper_bound(moments, at);
    // Past the last moment the wait runs into the next cycle: at 2500 ms it is 2600 - 2500 + 148 =
    // 248 ms.
    const int wait = next == moments.end() ? kCycleMs - at + moments.front() : *next - at;
    m_ticks.start(std::max(1, wait));
}

void RoundButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        // The disabled opacity is painted into the pictures, so they cannot outlast a change of
        // state.
        forgetPictures();
        updateAnimation();
    }
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) forgetPictures();
    QAbstractButton::changeEvent(event);
}

void RoundButton::showEvent(QShowEvent* event) {
    QAbstractButton::showEvent(event);
    // The button may have moved to another window since it was last shown; only the current one is
    // watched.
    if (window() != m_window) {
        if (m_window) m_window->removeEventFilter(this);
        m_window = window();
        m_window->installEventFilter(this);
    }
    updateAnimation();
}

void RoundButton::hideEvent(QHideEvent* event) {
    QAbstractButton::hideEvent(event);
    updateAnimation();
}

void RoundButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    forgetPictures();
}

bool RoundButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && event->type() == QEvent::WindowStateChange) updateAnimation();
    return QAbstractButton::eventFilter(watched, event);
}

// Limits clicks to the 84-pixel circle; the halo and the corners of the widget's square stay dead.
bool RoundButton::hitButton(const QPoint& pos) const {
    const QPointF offset = QPointF(pos) - QRectF(rect()).center();
    return std::hypot(offset.x(), offset.y()) <= 42;
}

void RoundButton::forgetPictures() { m_pictures.clear(); }

void RoundButton::paintEvent(QPaintEvent*) {
    if (m_picturedTitle != text()) forgetPictures();
    if (m_pictures.empty()) {
        // Steps run from 0 to kPhaseSteps inclusive, hence one more picture than steps.
        m_pictures.resize(kPhaseSteps + 1);
        m_picturedTitle = text();
    }
    QPixmap& picture = m_pictures[static_cast<std::size_t>(m_step)];
    const qreal ratio = devicePixelRatioF();
    // On a screen with another pixel ratio each picture is drawn anew when its step next comes up,
    // which keeps it sharp.
    if (picture.isNull() || picture.devicePixelRatio() != ratio) {
        picture = QPixmap(size() * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        paintPicture(painter, phase());
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture);
    // Reached by the keyboard: a white ring just outside the accent one,
    // where an accent mark would melt into the glow.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Theme::text(), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(rect()).center(), 46, 46);
    }
}

void RoundButton::paintPicture(QPainter& painter, double phase) const {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : 0.4);
    painter.setPen(Qt::NoPen);
    const QPointF centre = QRectF(rect()).center();

    const double ring = 14 + 8 * phase;
    const double discOpacity = 0.07 - 0.04 * phase;
    const double disc = 96 + 12 * phase;

    // The gradient runs from radius 40 out to 60 at rest and 68 at the widest, so it has faded out
    // before the band ends at 75.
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
    // A 3-pixel pen centred on radius 40.5 covers 39 to 42, ending flush with the filled circle.
    painter.drawEllipse(centre, 40.5, 40.5);

    QFont font = systemFont(static_cast<int>(kTitleSize), QFont::DemiBold);
    // Pixel sizes are whole numbers; rounding down keeps a shrunk title from outgrowing its width,
    // so 12.5 is drawn at 12.
    font.setPixelSize(static_cast<int>(std::floor(titlePixelSize())));
    painter.setFont(font);
    painter.setPen(Theme::text());
    const QRectF label(centre.x() - kTitleWidth / 2, centre.y() - 20, kTitleWidth, 40);
    const QString shown = QFontMetricsF(font).elidedText(text(), Qt::ElideRight, kTitleWidth);
    painter.drawText(label, Qt::AlignCenter | Qt::TextSingleLine, shown);
}

} // namespace velmora
