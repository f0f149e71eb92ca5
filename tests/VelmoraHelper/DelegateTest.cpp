// The helper's connection handling in a child process, on a socket of a
// throw-away folder, with peer checks of the test's own in place of the
// user and program checks: the checks of one user's connection, however long
// they take, hold up nobody else's. Root only, to connect as another user.
#include "Delegate.h"
#include "Helper/HelperFrame.h"
#include "Helper/HelperMessages.h"
#include "Lifetime.h"
#include "Platform/ProcessExecutable.h"
#include "Platform/UniqueFd.h"
#include "Platform/UnixSocket.h"
#include "Support/ThrowawayTree.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr uid_t kHeldUser = 65534;

// Answers its version and nothing else.
class VersionOnlyService final : public HelperProtocol {
public:
    std::string version() override { return "gated"; }
    HistoryReply history() override { return {}; }
    std::optional<std::string> quarantine(const std::string&, std::int32_t, std::uint64_t, const EntryMark&,
                                          const std::string&) override {
        return {};
    }
    std::optional<std::string> restore(const std::string&) override { return {}; }
    std::optional<std::string> purge(const std::string&) override { return {}; }
    std::optional<std::string> purgeExpired() override { return {}; }
    std::optional<std::string> setDaemon(const std::string&, bool) override { return {}; }
};

// A connection made with `uid`'s credentials, which this process then sheds again.
UniqueFd connectAsUser(const std::string& socket, uid_t uid) {
    if (::setresgid(-1, uid, -1) != 0 || ::setresuid(-1, uid, -1) != 0) {
        ADD_FAILURE() << "cannot act as " << uid;
        return {};
    }
    auto connection = connectUnixSocket(socket);
    if (::setresuid(-1, 0, -1) != 0 || ::setresgid(-1, 0, -1) != 0) ::abort();  // no test may go on as another user
    EXPECT_TRUE(connection) << connection.error().message();
    return connection ? std::move(*connection) : UniqueFd{};
}

// Sends a version request on `connection` and answers the reply's version,
// or nothing when no reply came within half a minute.
std::optional<std::string> versionOver(int connection) {
    const std::string request = encodeRequest(VersionRequest{}).value();
    if (writeFrame(connection, request)) return std::nullopt;
    const auto frame = readFrame(connection, kReplyLimit, std::chrono::steady_clock::now() + 30s);
    if (!frame) return std::nullopt;
    const auto reply = decodeReply(*frame);
    return reply ? reply->version : std::nullopt;
}

class GatedPeerCheck : public test::ThrowawayTree {
protected:
    void SetUp() override {
        ThrowawayTree::SetUp();
        if (!test::runningAsRoot()) GTEST_SKIP() << "connecting as another user needs root";
        fs::permissions(m_root, fs::perms(0755));  // open to the other user on the way to the socket
        ASSERT_EQ(::pipe2(m_reached, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(m_gate, O_CLOEXEC), 0);
        m_socket = path("helper.socket");
        auto listening = listenUnixSocket(m_socket, 0666);
        ASSERT_TRUE(listening) << listening.error().message();

        m_server = ::fork();
        if (m_server == 0) serve(listening->get());
        ASSERT_GT(m_server, 0);
        ::close(m_reached[1]);
        ::close(m_gate[0]);
    }

    void TearDown() override {
        if (m_server > 0) {
            ::kill(m_server, SIGKILL);
            ::waitpid(m_server, nullptr, 0);
        }
        for (const int fd : {m_reached[0], m_gate[1]})
            if (fd >= 0) ::close(fd);
        ThrowawayTree::TearDown();
    }

    // The first check of the held user's connections tells the test it has
    // begun, then waits until the test opens the gate; every check admits.
    [[noreturn]] void serve(int listeningFd) {
        ::alarm(120);
        ignoreBrokenPipe();
        VersionOnlyService service;
        Lifetime life(ownExecutablePath().value_or(""), 1h);
        std::atomic<bool> holding{true};
        Delegate delegate(service, life, [&](int connectionFd) {
            const auto peer = peerCredentials(connectionFd);
            if (peer && peer->uid == kHeldUser && holding.exchange(false)) {
                char byte = 'x';
                (void)!::write(m_reached[1], &byte, 1);
                (void)!::read(m_gate[0], &byte, 1);
            }
            return true;
        });
        (void)delegate.serve(listeningFd);
        ::_exit(1);
    }

    // Waits until the held user's check has begun; false when the server ended first.
    bool checkHeld() const {
        char byte = 0;
        return ::read(m_reached[0], &byte, 1) == 1;
    }

    void openGate() const {
        const char byte = 'x';
        EXPECT_EQ(::write(m_gate[1], &byte, 1), 1);
    }

    std::string m_socket;
    pid_t m_server = -1;
    int m_reached[2] = {-1, -1};
    int m_gate[2] = {-1, -1};
};

TEST_F(GatedPeerCheck, AnotherUserIsServedWhileOneUsersCheckIsHeld) {
    const UniqueFd held = connectAsUser(m_socket, kHeldUser);
    ASSERT_TRUE(held);
    ASSERT_TRUE(checkHeld()) << "the held user's check never began";

    const auto other = connectUnixSocket(m_socket);
    ASSERT_TRUE(other);
    EXPECT_EQ(versionOver(other->get()), std::optional<std::string>("gated"))
        << "root went unserved while another user's check was held";

    openGate();
    EXPECT_EQ(versionOver(held.get()), std::optional<std::string>("gated"))
        << "the held user is served once its check ends";
}

} // namespace
} // namespace velmora
