// Lifetime.h: how long the helper keeps running.
//
// The helper ends itself when it has been idle too long (no request being
// served for more than the idle limit since the last one ended, or since
// start) and at once when the file at its own executable path is no longer
// the file it started from, so that a replaced helper never keeps serving.
// Idleness is measured on the boot clock: time the machine spent asleep
// counts, and setting the wall clock neither ends the helper early nor keeps
// it alive. Lifetime only decides; its caller ends the process.
#pragma once

#include "Platform/Clock.h"
#include "Platform/FileIdentity.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace velmora {

class Lifetime {
public:
    using Instant = BootClock::time_point;
    using MonotonicClock = std::function<Instant()>;

    static constexpr std::chrono::milliseconds kIdleLimit{120'000};

    // `executablePath` is the helper's own file as it was at start, empty when
    // it could not be read; its identity is taken now. A helper that cannot
    // identify its executable counts as replaced.
    Lifetime(std::string executablePath, std::chrono::milliseconds idleLimit,
             MonotonicClock now = BootClock::now);

    // The file at the path is missing, or another file (device or inode) than at start.
    [[nodiscard]] bool executableChanged() const;
    // The timer's work: true when the helper must end now. Once idleness has
    // decided that, no request is taken any more, so none is cut short.
    [[nodiscard]] bool tick();
    // A connection's request has begun to arrive, and its reply is done. A
    // connection that has sent nothing yet does not count. False when the
    // helper is ending for idleness: the request must not be served (the
    // app's retry reaches the next helper) and connectionClosed() is not due.
    [[nodiscard]] bool connectionOpened();
    void connectionClosed();

private:
    const std::string m_path;
    const std::optional<FileIdentity> m_original;
    const std::chrono::milliseconds m_idleLimit;
    const MonotonicClock m_now;

    std::mutex m_lock;  // guards m_open, m_idleSince and m_ending
    int m_open = 0;
    Instant m_idleSince;
    bool m_ending = false;
};

} // namespace velmora
