// MainThreadWatch.h: what the app's benchmarks watch of the window's thread.
//
// StallMeter keeps the longest time the thread left a 10 ms timer waiting
// (how long the window could not repaint), looking at the page on each tick
// when asked to; runUntil() runs the event loop until a condition holds,
// sleeping between events so the thread's processor time stays the app's.
#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>

namespace velmora::bench {

using Clock = std::chrono::steady_clock;

inline double seconds(Clock::duration span) { return std::chrono::duration<double>(span).count(); }

class StallMeter {
public:
    explicit StallMeter(std::function<void()> look = [] {}) : m_look(std::move(look)) {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const auto now = Clock::now();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
            m_look();
        });
        m_last = Clock::now();
        m_timer.start();
    }
    [[nodiscard]] double longest() const { return seconds(std::max(m_longest, Clock::now() - m_last)); }

private:
    std::function<void()> m_look;
    QTimer m_timer;
    Clock::time_point m_last;
    Clock::duration m_longest{};
};

// False when `done` still does not hold after five minutes.
template <typename Done>
bool runUntil(Done done) {
    const auto limit = Clock::now() + std::chrono::minutes(5);
    QTimer wake;  // wakes the loop to look again
    wake.start(5);
    while (!done()) {
        if (Clock::now() > limit) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace velmora::bench
