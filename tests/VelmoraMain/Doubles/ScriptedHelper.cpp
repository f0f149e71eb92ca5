/*
 * Runs a test's script of steps against real connections on one server thread. serve() accepts a
 * connection, notes its arrival and hands it to the next step, which reads the request and then
 * replies, returns or waits. The mutex guards the records and the release flag, which the test's
 * thread and the server thread share.
 */
#include "VelmoraMain/Doubles/ScriptedHelper.h"

#include "Helper/HelperFrame.h"
#include "Platform/UnixSocket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace velmora::test {

// The answer is captured by value because the step runs later, on the server thread.
ScriptedHelper::Step ScriptedHelper::reply(HelperReply answer) {
    return [answer](int fd, ScriptedHelper& helper) {
        helper.readRequest(fd);
        (void)writeFrame(fd, encodeReply(answer));
    };
}

ScriptedHelper::Step ScriptedHelper::closeWithoutReply() {
    return [](int fd, ScriptedHelper& helper) { helper.readRequest(fd); };
}

ScriptedHelper::Step ScriptedHelper::hang() {
    return [](int fd, ScriptedHelper& helper) {
        helper.readRequest(fd);
        // Locked only after readRequest(), which takes the same mutex. Once released, later hang()
        // steps pass straight through.
        std::unique_lock lock(helper.m_mutex);
        helper.m_released.wait(lock, [&] { return helper.m_isReleased; });
    };
}

std::optional<std::string> ScriptedHelper::skipReason() {
    if (::geteuid() != 0) return "needs root: only root can make a folder that only root controls";
    struct stat run {};
    // lstat() does not follow a link, so a linked /run is refused. Mode 0755 passes; 0775 leaves
    // 020 and fails.
    if (::lstat("/run", &run) != 0 || !S_ISDIR(run.st_mode) || run.st_uid != 0 || (run.st_mode & 022) != 0)
        return "needs /run as a folder that only root may write";
    return std::nullopt;
}

ScriptedHelper::ScriptedHelper() {
    std::string pattern = "/run/velmora-test-XXXXXX";
    // mkdtemp() writes the chosen name over the X's in place.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp under /run failed");
    m_root = pattern;
    m_socket = (m_root / "helper.socket").string();
    auto listening = listenUnixSocket(m_socket, 0666);
    if (!listening) throw std::system_error(listening.error());
    m_listening = std::move(*listening);
}

// The thread must be let go and joined before its members are destroyed.
ScriptedHelper::~ScriptedHelper() {
    release();
    // Wakes an accept() still waiting for a connection that will not come.
    ::shutdown(m_listening.get(), SHUT_RDWR);
    if (m_server.joinable()) m_server.join();
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
}

void ScriptedHelper::serve(std::vector<Step> steps) {
    // A second script needs finish() first: assigning to a joinable thread terminates the program.
    m_server = std::thread([this, steps = std::move(steps)] {
        for (const Step& step : steps) {
            auto connection = acceptConnection(m_listening.get());
            if (!connection) return;
            {
                std::lock_guard lock(m_mutex);
                m_arrivals.push_back(std::chrono::steady_clock::now());
            }
            step(connection->get(), *this);
        }
    });
}

void ScriptedHelper::release() {
    std::lock_guard lock(m_mutex);
    m_isReleased = true;
    m_released.notify_all();
}

// Blocks while a step hangs or still lacks its connection, so call release() first if the script
// has a hang().
void ScriptedHelper::finish() {
    if (m_server.joinable()) m_server.join();
}

std::string ScriptedHelper::readRequest(int fd) {
    auto frame = readFrame(fd, kRequestLimit);
    // A failed read is recorded as an empty string.
    std::string request = frame ? *frame : std::string();
    std::lock_guard lock(m_mutex);
    m_requests.push_back(request);
    return request;
}

std::vector<std::string> ScriptedHelper::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::vector<std::chrono::steady_clock::time_point> ScriptedHelper::arrivals() const {
    std::lock_guard lock(m_mutex);
    return m_arrivals;
}

} // namespace velmora::test
