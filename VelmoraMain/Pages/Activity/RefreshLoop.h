// RefreshLoop.h: a page's repeating refresh, alive only while the page is shown.
//
// start() runs the step at once and, each time it has finished, waits one
// period before the next; stop() ends the loop, and a step still running
// when it stops (or when the loop is deleted) finishes without arming
// another. The waiting timer belongs to the loop, so no timer outlives the
// page that owns it; a step still running holds only what the step itself
// holds (the model). Calls are made on the main thread.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace velmora {

class RefreshLoop : public QObject {
    Q_OBJECT
public:
    using Step = std::function<QCoro::Task<>()>;

    RefreshLoop(std::chrono::milliseconds period, Step step, QObject* parent);

    void start();
    void stop();
    [[nodiscard]] bool running() const { return m_running; }
    [[nodiscard]] bool waiting() const { return m_timer.isActive(); }
    // A step has started and not finished yet, stopped or not.
    [[nodiscard]] bool stepping() const { return m_stepping > 0; }

private:
    void tick();

    Step m_step;
    QTimer m_timer;
    bool m_running = false;
    int m_stepping = 0;
    unsigned m_round = 0;  // a step finishing after a stop or a restart belongs to an old round
};

} // namespace velmora
