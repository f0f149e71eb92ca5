/*
 * Serves canned HTTPS responses on loopback, one request per connection. The constructor makes a
 * certificate, loads it into a TLS context, binds a listener and then starts the accept thread,
 * which gives each accepted connection a worker thread running serve(). A mutex guards the
 * response table, the request log, the open descriptors and the worker list, while the stop flag
 * and the counters are atomics. Shutdown has a fixed order: the acceptor ends first, open sockets
 * are shut down to wake the workers, and the listener and context go once those are joined.
 */
#include "VelmoraCore/Platform/LocalHttpsServer.h"

#include "Platform/ProcessRunner.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace velmora::test {
namespace {

constexpr std::size_t kMaxRequestHead = 64 * 1024;
constexpr std::size_t kChunk = 64 * 1024;

SSL_CTX* context(void* raw) { return static_cast<SSL_CTX*>(raw); }

std::string statusLine(int status) { return "HTTP/1.1 " + std::to_string(status) + " Test\r\n"; }

// Digits come out lowest first, so each goes in at the front: 300 gives c, then 2, then 1, hence
// "12c". The do-while makes zero "0" rather than an empty string.
std::string hex(std::size_t value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    do {
        text.insert(text.begin(), kDigits[value % 16]);
        value /= 16;
    } while (value != 0);
    return text;
}

// SSL_write takes its length as an int, so the data goes out in pieces of at most 1 MiB. Empty
// data succeeds without a call, and the first failed write gives false.
bool writeAll(SSL* ssl, std::string_view data) {
    while (!data.empty()) {
        const int written = SSL_write(ssl, data.data(), static_cast<int>(std::min<std::size_t>(data.size(), 1 << 20)));
        if (written <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

LocalHttpsServer::LocalHttpsServer(const std::string& folder) {
    // A client that hangs up mid-body must end the write, not the test program.
    ::signal(SIGPIPE, SIG_IGN);
    m_certificate = folder + "/server-cert.pem";
    const std::string key = folder + "/server-key.pem";
    // -nodes leaves the key unencrypted, so it loads without a passphrase.
    const RunResult made = systemRunner(
        "/usr/bin/openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                             "-keyout", key, "-out", m_certificate, "-days", "1", "-subj", "/CN=127.0.0.1",
                             "-addext", "subjectAltName=IP:127.0.0.1"});
    if (made.status != 0) throw std::runtime_error("openssl could not make a certificate: " + made.output);

    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    m_context = ctx;
    if (ctx == nullptr || SSL_CTX_use_certificate_file(ctx, m_certificate.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, key.c_str(), SSL_FILETYPE_PEM) != 1) {
        throw std::runtime_error("the test certificate does not load");
    }

    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero, so the kernel picks a free one; getsockname then writes it back into
    // this structure.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 16) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("no listening socket on 127.0.0.1");
    }
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

LocalHttpsServer::~LocalHttpsServer() {
    m_stopping = true;
    if (m_acceptor.joinable()) m_acceptor.join();
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(m_mutex);
        // shutdown wakes a worker blocked on its socket but leaves the descriptor open, since
        // serve() closes it itself.
        for (int fd : m_open) ::shutdown(fd, SHUT_RDWR);
        // Moved out so that the joins run without the lock, which serve() needs for its last step;
        // joining under it would deadlock.
        workers.swap(m_workers);
    }
    for (std::thread& worker : workers) worker.join();
    if (m_listener >= 0) ::close(m_listener);
    SSL_CTX_free(context(m_context));
}

void LocalHttpsServer::answer(const std::string& path, HttpsResponse response) {
    std::lock_guard lock(m_mutex);
    m_responses[path] = std::move(response);
}

std::string LocalHttpsServer::url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<std::string> LocalHttpsServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

// Returns a copy, so a worker can send it without the lock while answer() replaces the entry.
HttpsResponse LocalHttpsServer::responseFor(const std::string& path) const {
    std::lock_guard lock(m_mutex);
    const auto found = m_responses.find(path);
    if (found != m_responses.end()) return found->second;
    return HttpsResponse{.status = 404, .headers = {}, .body = "no such path", .delivery = HttpsResponse::Delivery::whole};
}

void LocalHttpsServer::acceptLoop() {
    while (!m_stopping) {
        pollfd waiting{m_listener, POLLIN, 0};
        if (::poll(&waiting, 1, 50) <= 0) continue;
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // Counted before the handshake, so a client that rejects the certificate adds a connection
        // but no request.
        ++m_connections;
        std::lock_guard lock(m_mutex);
        m_open.push_back(fd);
        m_workers.emplace_back([this, fd] { serve(fd); });
    }
}

void LocalHttpsServer::serve(int fd) {
    // Sleeps in 50 ms steps; false once the server ends or the client has hung up.
    const auto pause = [this, fd](std::chrono::milliseconds total) {
        for (auto waited = std::chrono::milliseconds(0); waited < total; waited += std::chrono::milliseconds(50)) {
            if (m_stopping) return false;
            pollfd peer{fd, POLLIN, 0};
            // The poll doubles as the sleep: zero means 50 ms passed quietly, while input, a
            // hang-up or an error ends the pause at once.
            if (::poll(&peer, 1, 50) != 0) return false;
        }
        return !m_stopping;
    };

    SSL* ssl = SSL_new(context(m_context));
    if (ssl != nullptr && SSL_set_fd(ssl, fd) == 1 && SSL_accept(ssl) == 1) {
        std::string head;
        char buffer[4096];
        // The limit is tested before each read, so a head can end up to 4095 bytes above it; one
        // still without its blank line then gets no answer.
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxRequestHead) {
            const int got = SSL_read(ssl, buffer, sizeof buffer);
            if (got <= 0) break;
            head.append(buffer, static_cast<std::size_t>(got));
        }
        if (head.find("\r\n\r\n") != std::string::npos) {
            {
                std::lock_guard lock(m_mutex);
                m_requests.push_back(head);
            }
            // For "GET /a HTTP/1.1" the first space is at 3, so start is 4; the next is at 6, and
            // the path is the two characters "/a".
            const std::size_t start = head.find(' ') + 1;
            const HttpsResponse response = responseFor(head.substr(start, head.find(' ', start) - start));
            std::string top = statusLine(response.status) + "Connection: close\r\n";
            for (const std::string& line : response.headers) top += line + "\r\n";

            using Delivery = HttpsResponse::Delivery;
            const auto sendBody = [&](std::string_view part) {
                if (!writeAll(ssl, part)) return false;
                // Counts body bytes alone, without chunk framing, and only once the whole part was
                // written.
                m_bodyBytesSent += part.size();
                return true;
            };
            const auto sendChunk = [&](std::string_view part) {
                return writeAll(ssl, hex(part.size()) + "\r\n") && sendBody(part) && writeAll(ssl, "\r\n");
            };
            switch (response.delivery) {
            case Delivery::whole:
                if (writeAll(ssl, top + "Content-Length: " + std::to_string(response.body.size()) + "\r\n\r\n")) {
                    sendBody(response.body);
                }
                break;
            case Delivery::chunked: {
                bool open = writeAll(ssl, top + "Transfer-Encoding: chunked\r\n\r\n");
                // A body of 100000 bytes goes out as chunks of 65536 and 34464. An empty body
                // skips the loop, as a zero-size chunk would already end it.
                for (std::size_t at = 0; open && at < response.body.size(); at += kChunk) {
                    open = sendChunk(std::string_view(response.body).substr(at, kChunk));
                }
                if (open) writeAll(ssl, "0\r\n\r\n");
                break;
            }
            case Delivery::endless: {
                const std::string chunk(kChunk, 'e');
                bool open = writeAll(ssl, top + "Transfer-Encoding: chunked\r\n\r\n");
                while (open && !m_stopping) open = sendChunk(chunk);
                break;
            }
            case Delivery::silent:
                while (pause(std::chrono::milliseconds(50))) {
                }
                break;
            case Delivery::trickle:
                if (writeAll(ssl, top + "Content-Length: 1000000\r\n\r\n")) {
                    while (sendBody("t") && pause(std::chrono::milliseconds(100))) {
                    }
                }
                break;
            }
        }
    }
    SSL_free(ssl);
    std::lock_guard lock(m_mutex);
    // Erased and closed under one lock, so the destructor never shuts down a number that the
    // system has since reused.
    std::erase(m_open, fd);
    ::close(fd);
}

} // namespace velmora::test
