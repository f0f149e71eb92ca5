/*
 * A member timer and a round number keep one chain of steps alive: tick() runs the step, and its
 * completion arms the single-shot timer that calls tick() again.
 */
#include "Pages/Activity/RefreshLoop.h"

#include <QPointer>

namespace velmora {

namespace {

// Taken by value, the step lives in the coroutine's frame, so its captures outlast a loop deleted
// while it is suspended.
QCoro::Task<> stepThen(RefreshLoop::Step step, std::function<void()> next) {
    QCoro::Task<> running = step();
    co_await std::move(running);
    next();
}

} // namespace

RefreshLoop::RefreshLoop(std::chrono::milliseconds period, Step step, QObject* parent)
    : QObject(parent), m_step(std::move(step)) {
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(period);
    connect(&m_timer, &QTimer::timeout, this, &RefreshLoop::tick);
}

void RefreshLoop::start() {
    if (m_running) return;
    m_running = true;
    ++m_round;
    tick();
}

void RefreshLoop::stop() {
    m_running = false;
    ++m_round;
    m_timer.stop();
}

void RefreshLoop::tick() {
    if (!m_running) return;
    QPointer<RefreshLoop> self(this);
    const unsigned round = m_round;
    ++m_stepping;
    // After start (round 1), stop (2) and start (3), a late step of round 1 lowers the count but
    // arms no second chain.
    stepThen(m_step, [self, round] {
        if (!self) return;
        --self->m_stepping;
        if (self->m_running && self->m_round == round) self->m_timer.start();
    });
}

} // namespace velmora
