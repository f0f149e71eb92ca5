// ScriptedHelper.h: a stand-in for the privileged helper on a real socket.
//
// It listens on a socket in a folder only root controls (the client trusts
// no other), under /run, and serves one scripted step per connection, in
// order, on a thread of its own: answer a reply, close without a reply, or
// hold the connection until release(). It records each request's JSON and
// when each connection arrived. Needs root: skipReason() says why not.
#pragma once

#include "Helper/HelperMessages.h"
#include "Platform/UniqueFd.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace velmora::test {

class ScriptedHelper {
public:
    using Step = std::function<void(int fd, ScriptedHelper& helper)>;

    static Step reply(HelperReply answer);
    static Step closeWithoutReply();
    // Reads the request, then holds the connection open until release().
    static Step hang();

    // Nothing when this process can make a folder that only root controls.
    [[nodiscard]] static std::optional<std::string> skipReason();

    ScriptedHelper();
    ~ScriptedHelper();
    ScriptedHelper(const ScriptedHelper&) = delete;
    ScriptedHelper& operator=(const ScriptedHelper&) = delete;

    [[nodiscard]] const std::string& socketPath() const { return m_socket; }

    // Serves one connection per step, in order, then stops accepting.
    void serve(std::vector<Step> steps);
    void release();
    // Waits for the script's end; then the records are complete.
    void finish();

    [[nodiscard]] std::vector<std::string> requests() const;
    [[nodiscard]] std::vector<std::chrono::steady_clock::time_point> arrivals() const;

private:
    std::string readRequest(int fd);

    std::filesystem::path m_root;
    std::string m_socket;
    UniqueFd m_listening;
    std::thread m_server;
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_isReleased = false;
    std::vector<std::string> m_requests;
    std::vector<std::chrono::steady_clock::time_point> m_arrivals;
};

} // namespace velmora::test
