#include "Controls/BusyBar.h"

#include "Controls/Meter.h"
#include "Theme/Theme.h"


#include <cstdlib>

namespace velmora {
namespace {

// The block's places from the left edge to the right one; it walks them
// there and back, so a cycle is twice this less the two turning frames.
constexpr int kPlaces = 8;
constexpr int kCycle = 2 * (kPlaces - 1);

} // namespace

BusyBar::BusyBar(QWidget* parent) : QWidget(parent) {
    m_frames.setInterval(1000 / kFramesPerSecond);
    connect(&m_frames, &QTimer::timeout, this, [this] {
        m_frame = (m_frame + 1) % kCycle;
        update();
    });
}

void BusyBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_frames.start();
}

void BusyBar::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_frames.stop();
}

void BusyBar::paintEvent(QPaintEvent*) {
    const double block = width() / 3.0;
    const int place = kPlaces - 1 - std::abs(kPlaces - 1 - m_frame);
    paintCapsuleBar(*this, (width() - block) * place / (kPlaces - 1), block, Theme::accent());
}

} // namespace velmora
