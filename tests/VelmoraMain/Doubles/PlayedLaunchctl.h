// PlayedLaunchctl.h: /bin/launchctl in the user's GUI domain, played in memory.
//
// It keeps the disabled and the running labels and answers print-disabled,
// list, enable and disable, bootstrap (the label runs unless it is disabled)
// and bootout (the label stops running). With `refusal` set, enable and
// disable fail with that text. After holdStops() every bootout waits, its
// label still running, until releaseStops(): an agent that is slow to end,
// so a test can act while the stop is pending, without a clock deciding
// anything. It records the thread of every call; calls may come from any
// thread, and the test reads the sets while none is under way.
#pragma once

#include "Platform/ProcessRunner.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QThread;

namespace velmora::test {

class PlayedLaunchctl {
public:
    std::set<std::string> disabled;
    std::set<std::string> running;
    std::optional<std::string> refusal;
    std::set<QThread*> threads;

    RunResult operator()(const std::string& executable, const std::vector<std::string>& arguments);

    void holdStops();
    // Lets every waiting and later bootout finish.
    void releaseStops();
    // A bootout is waiting for releaseStops().
    [[nodiscard]] bool stopPending();

private:
    std::mutex m_mutex;
    std::condition_variable m_stops;
    bool m_holding = false;
    int m_waiting = 0;
};

} // namespace velmora::test
