/*
 * Plays launchctl by changing two sets of labels under one mutex, so calls from several threads
 * take turns. The first argument picks the branch: the two queries print the sets, and the other
 * verbs edit them. A bootout can park on a condition variable, which gives the mutex up so that
 * other calls still get through.
 */
#include "VelmoraMain/Doubles/PlayedLaunchctl.h"

#include <QThread>

#include <unistd.h>

namespace velmora::test {

RunResult PlayedLaunchctl::operator()(const std::string& executable, const std::vector<std::string>& arguments) {
    std::unique_lock lock(m_mutex);
    threads.insert(QThread::currentThread());
    if (executable != "/bin/launchctl" || arguments.empty()) return {-1, executable + ": No such file"};
    const std::string domain = "gui/" + std::to_string(::getuid());
    const std::string& verb = arguments[0];
    if (verb == "print-disabled") {
        std::string out = "disabled services = {\n";
        for (const std::string& label : disabled) out += "\t\"" + label + "\" => disabled\n";
        return {0, out + "}\n"};
    }
    if (verb == "list") {
        std::string out = "PID\tStatus\tLabel\n";
        for (const std::string& label : running) out += "321\t0\t" + label + "\n";
        return {0, out};
    }
    if (arguments.size() < 2) return {64, "usage\n"};
    // "gui/501/a.b" gives "a.b", and a path gives its file name. Without a slash, npos + 1 is 0
    // and the whole argument stays.
    const std::string label = arguments.back().substr(arguments.back().rfind('/') + 1);
    if (verb == "enable" || verb == "disable") {
        if (refusal) return {1, *refusal + "\n"};
        if (verb == "enable") disabled.erase(label);
        else disabled.insert(label);
    } else if (verb == "bootstrap") {
        // The property list's file name is its label in these tests.
        const std::string job = label.substr(0, label.rfind(".plist"));
        // A disabled job is left out, yet the answer is still 0.
        if (!disabled.contains(job)) running.insert(job);
    } else if (verb == "bootout") {
        ++m_waiting;
        m_stops.notify_all();
        // The label is erased only after this wait, so list still shows it meanwhile.
        m_stops.wait(lock, [this] { return !m_holding; });
        --m_waiting;
        running.erase(label);
    }
    return {0, ""};
}

void PlayedLaunchctl::holdStops() {
    std::lock_guard lock(m_mutex);
    m_holding = true;
}

void PlayedLaunchctl::releaseStops() {
    {
        std::lock_guard lock(m_mutex);
        m_holding = false;
    }
    m_stops.notify_all();
}

bool PlayedLaunchctl::stopPending() {
    std::lock_guard lock(m_mutex);
    return m_waiting > 0;
}

} // namespace velmora::test
