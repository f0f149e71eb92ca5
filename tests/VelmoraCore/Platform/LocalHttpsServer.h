// LocalHttpsServer.h: an HTTPS server on 127.0.0.1 that plays the web for the fetcher's tests.
//
// It makes a throw-away self-signed certificate for 127.0.0.1 with the
// openssl program in the given folder, listens on a free port and answers
// each path with the response the test set for it. It records every
// request head and counts connections and body bytes sent, so tests can
// tell that no request was made or that a transfer was cut short. Every
// wait inside it is bounded by the server's end.
#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmora::test {

struct HttpsResponse {
    enum class Delivery {
        whole,        // the body after a Content-Length header
        chunked,      // the body in chunks, its length never announced
        endless,      // chunks without end, until the client gives up
        silent,       // the request is read and never answered
        trickle,      // a long Content-Length, then one byte every 100 ms
    };
    int status = 200;
    std::vector<std::string> headers; // further header lines, without CRLF
    std::string body;
    Delivery delivery = Delivery::whole;
};

class LocalHttpsServer {
public:
    explicit LocalHttpsServer(const std::string& folder);
    ~LocalHttpsServer();
    LocalHttpsServer(const LocalHttpsServer&) = delete;
    LocalHttpsServer& operator=(const LocalHttpsServer&) = delete;

    void answer(const std::string& path, HttpsResponse response);
    // "https://127.0.0.1:<port>" followed by the path.
    [[nodiscard]] std::string url(const std::string& path) const;
    [[nodiscard]] int port() const { return m_port; }
    // The certificate, to be trusted as the fetcher's CA file.
    [[nodiscard]] const std::string& certificate() const { return m_certificate; }

    [[nodiscard]] std::vector<std::string> requests() const;
    [[nodiscard]] std::size_t connections() const { return m_connections; }
    [[nodiscard]] std::size_t bodyBytesSent() const { return m_bodyBytesSent; }

private:
    void acceptLoop();
    void serve(int fd);
    [[nodiscard]] HttpsResponse responseFor(const std::string& path) const;

    std::string m_certificate;
    void* m_context = nullptr; // SSL_CTX
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<std::size_t> m_connections{0};
    std::atomic<std::size_t> m_bodyBytesSent{0};
    mutable std::mutex m_mutex;
    std::map<std::string, HttpsResponse> m_responses;
    std::vector<std::string> m_requests;
    std::vector<int> m_open;
    std::vector<std::thread> m_workers;
    std::thread m_acceptor;
};

} // namespace velmora::test
