// HeldWorkPool.h: keeps the Model's workers from starting anything new
// until released.
//
// A worker that finishes before its coroutine reaches co_await lets the
// coroutine run on at once, inside the press that started it, so a test that
// looks at the state between a press and its result must hold the work back
// for as long as it looks: otherwise a loaded machine decides what it sees.
#pragma once

#include "Model/WorkPool.h"

#include <QThreadPool>

#include <memory>
#include <semaphore>

namespace velmora::test {

class HeldWorkPool {
public:
    // Every thread of the pool waits here, and what is handed to it after
    // this queues behind them.
    HeldWorkPool() : m_threads(workPool()->maxThreadCount()) {
        for (int i = 0; i < m_threads; ++i) workPool()->start([gate = m_gate] { gate->acquire(); });
    }
    ~HeldWorkPool() { release(); }
    HeldWorkPool(const HeldWorkPool&) = delete;
    HeldWorkPool& operator=(const HeldWorkPool&) = delete;

    void release() {
        if (m_released) return;
        m_released = true;
        m_gate->release(m_threads);
    }

private:
    std::shared_ptr<std::counting_semaphore<>> m_gate = std::make_shared<std::counting_semaphore<>>(0);
    int m_threads;
    bool m_released = false;
};

} // namespace velmora::test
