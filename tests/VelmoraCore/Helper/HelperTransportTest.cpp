// The client and the helper's dispatch over a real socket, in one process:
// every message crosses with its arguments and comes back with its answer,
// and every way the connection can fail reaches the caller as a
// HelperConnectionError.
#include "Helper/HelperClient.h"
#include "Helper/HelperConnectionError.h"
#include "Helper/HelperDispatch.h"
#include "Helper/HelperFrame.h"
#include "Platform/UnixSocket.h"
#include "Support/MarkText.h"
#include "VelmoraCore/Helper/RootOnlyTree.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace velmora {
namespace {

namespace fs = std::filesystem;

using test::markText;

// Records the last call as text and answers what the test set.
class RecordingService final : public HelperProtocol {
public:
    // Written on the server's thread and read by the test without a lock, so the test must join
    // that thread before it looks.
    std::string lastCall;
    // The default holds letters beyond ASCII, so an answer damaged on its way back would show.
    std::optional<std::string> answer = "odpověď";

    std::string version() override {
        lastCall = "version";
        return "4";
    }
    // Sends records whatever `answer` holds, and passes `answer` as the error, so a test can have
    // both parts in one reply. The escaped slashes must survive a second layer of JSON.
    HistoryReply history() override {
        lastCall = "history";
        return {R"([{"originalPath":"\/Library\/Caches\/x"}])", answer};
    }
    std::optional<std::string> quarantine(const std::string& path, std::int32_t device, std::uint64_t inode,
                                          const EntryMark& mark, const std::string& reason) override {
        // Puts each argument into one text in a fixed order, so that a single comparison finds a
        // lost, swapped or altered one.
        lastCall = "quarantine " + path + " " + std::to_string(device) + " " + std::to_string(inode) + " " +
                   markText(mark) + " " + reason;
        return answer;
    }
    std::optional<std::string> restore(const std::string& id) override {
        lastCall = "restore " + id;
        return answer;
    }
    std::optional<std::string> purge(const std::string& id) override {
        lastCall = "purge " + id;
        return answer;
    }
    std::optional<std::string> purgeExpired() override {
        lastCall = "purgeExpired";
        return answer;
    }
    std::optional<std::string> setDaemon(const std::string& plistPath, bool enabled) override {
        lastCall = "setDaemon " + plistPath + (enabled ? " on" : " off");
        return answer;
    }
};

// Listens on a socket in a tree of its own and answers one connection at a time on a thread. Tests
// start a server, make one client call, then join the thread before they read what it recorded or
// start the next.
class HelperTransport : public test::RootOnlyTree {
protected:
    void SetUp() override {
        RootOnlyTree::SetUp();
        // The base may have skipped the test, and a skip there does not stop this method by
        // itself.
        if (IsSkipped()) return;
        m_socket = path("helper.socket");
        // Mode 0666 lets any user connect, so what the client accepts rests on its own checks of
        // the endpoint.
        auto listening = listenUnixSocket(m_socket, 0666);
        ASSERT_TRUE(listening) << listening.error().message();
        m_listening = std::move(*listening);
    }

    // Serves one connection on a thread with `respond`, which gets the connection's descriptor.
    void serveOnce(std::function<void(int)> respond) {
        m_server = std::thread([this, respond = std::move(respond)] {
            auto connection = acceptConnection(m_listening.get());
            if (connection) respond(connection->get());
        });
    }

    void serveWith(RecordingService& service) {
        // The service is held by reference and has to live until the thread is joined.
        serveOnce([&service](int fd) {
            const auto frame = readFrame(fd, kRequestLimit);
            // A frame that cannot be read or decoded gets no reply; the connection just closes,
            // and the client reports that as a failure.
            const auto request = frame ? decodeRequest(*frame) : std::nullopt;
            if (request) (void)writeFrame(fd, encodeReply(answer(service, *request)));
        });
    }

    void TearDown() override {
        // The thread uses m_listening through `this`, so it has to end before the fixture and its
        // tree go away.
        if (m_server.joinable()) m_server.join();
        RootOnlyTree::TearDown();
    }

    std::string m_socket;
    UniqueFd m_listening;
    std::thread m_server;
};

TEST_F(HelperTransport, EveryMessageCrossesWithItsArgumentsAndItsAnswer) {
    RecordingService service;
    HelperClient client(m_socket);
    const std::string id = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
    // The nanoseconds do not end in zeros, so a date rounded anywhere on the way would show in the
    // recorded text.
    const EntryMark born{Date{std::chrono::nanoseconds(1'700'000'000'123'456'789)}, std::nullopt};

    // `send` makes the client call and gives its answer; `seen` is the text the service must have
    // recorded for it.
    struct Call {
        std::function<std::optional<std::string>()> send;
        std::string seen;
    };
    // The device is negative once and the inode is the largest uint64, to catch a narrower or
    // differently signed type on either side. The three quarantine rows cover a mark with a birth
    // date, one with a generation and one with neither.
    const Call calls[] = {
        {[&] { return client.version(); }, "version"},
        {[&] { return client.history().records; }, "history"},
        {[&] { return client.quarantine("/Library/Caches/Caf\xC3\xA9 x", -5, 18446744073709551615u, born, "Mezipaměť"); },
         "quarantine /Library/Caches/Caf\xC3\xA9 x -5 18446744073709551615 born 1700000000123456789 Mezipaměť"},
        {[&] { return client.quarantine("/Library/Caches/a", 1, 2, EntryMark{{}, 4294967295u}, "r"); },
         "quarantine /Library/Caches/a 1 2 generation 4294967295 r"},
        {[&] { return client.quarantine("/Library/Caches/a", 1, 2, EntryMark{}, "r"); },
         "quarantine /Library/Caches/a 1 2 unmarked r"},
        {[&] { return client.restore(id); }, "restore " + id},
        {[&] { return client.purge(id); }, "purge " + id},
        {[&] { return client.purgeExpired(); }, "purgeExpired"},
        {[&] { return client.setDaemon("/Library/LaunchDaemons/a.plist", false); }, "setDaemon /Library/LaunchDaemons/a.plist off"},
    };
    for (const Call& call : calls) {
        // A server thread takes one connection, so every call needs its own.
        serveWith(service);
        const auto answer = call.send();
        m_server.join();
        EXPECT_EQ(service.lastCall, call.seen);
        // version and history answer with a text of their own; the other calls hand back the
        // service's `answer`.
        if (call.seen == "version") EXPECT_EQ(answer, "4");
        else if (call.seen == "history") EXPECT_EQ(answer, R"([{"originalPath":"\/Library\/Caches\/x"}])");
        else EXPECT_EQ(answer, "odpověď") << call.seen;
    }
}

TEST_F(HelperTransport, SuccessIsNoTextAndTheHistoryKeepsBothParts) {
    RecordingService service;
    // With no answer set the reply carries no error, and the client passes that on as nullopt, its
    // sign of success.
    service.answer.reset();
    HelperClient client(m_socket);
    serveWith(service);
    EXPECT_EQ(client.restore("x"), std::nullopt);
    m_server.join();

    service.answer = "chyba";
    serveWith(service);
    // An error does not push the records out: the caller gets both.
    const HistoryReply history = client.history();
    EXPECT_TRUE(history.records);
    EXPECT_EQ(history.error, "chyba");
}

TEST_F(HelperTransport, APathThatIsNotUtf8IsRefusedWithoutAConnection) {
    HelperClient client(m_socket);
    // No server thread runs here. The call must return by itself, with the refusal as its answer
    // and not as an exception.
    const auto answer = client.quarantine("/Library/Caches/bad\xFF", 1, 2, EntryMark{}, "r");
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, SystemError::refused(Refusal::suspiciousPath()).wire());
}

struct FailureCase {
    const char* rule;
    std::function<void(int)> respond;
    // What technicalDescription() must give for this reply.
    std::string technical;
};

TEST_F(HelperTransport, AConnectionWithoutAUsableReplyFails) {
    // In the second case the length promises nine bytes and two follow, which counts as no reply
    // just like silence. The last two arrive as whole frames, but one is no JSON and the other
    // lacks the field this call asks for, so both are unreadable.
    const FailureCase cases[] = {
        {"closed without a reply", [](int) {}, "noReply"},
        {"closed inside the reply", [](int fd) { (void)sendAll(fd, std::string("\0\0\0\x09{}", 6)); }, "noReply"},
        {"a reply that is no JSON", [](int fd) { (void)writeFrame(fd, "nonsense"); }, "unreadableReply"},
        {"a version reply without the version", [](int fd) { (void)writeFrame(fd, "{}"); }, "unreadableReply"},
    };
    HelperClient client(m_socket);
    for (const FailureCase& c : cases) {
        // The request is taken off the socket first; closing with unread data would reach the
        // client as a reset connection and not as a plain end.
        serveOnce([&c](int fd) {
            (void)readFrame(fd, kRequestLimit);
            c.respond(fd);
        });
        try {
            (void)client.version();
            // Records the failure and carries on, so the join below still happens while `c` is
            // alive.
            ADD_FAILURE() << c.rule;
        } catch (const HelperConnectionError& error) {
            EXPECT_EQ(error.technicalDescription(), c.technical) << c.rule;
        }
        m_server.join();
    }
}

TEST_F(HelperTransport, NoHelperListeningIsAConnectionFailureSaidInCzech) {
    HelperClient client(path("absent.socket"));
    try {
        (void)client.purgeExpired();
        FAIL();
    } catch (const HelperConnectionError& error) {
        EXPECT_EQ(error.explanation(), "soket pomocníka tu není");
        // The system's error number is kept in the technical text; ENOENT is 2 on Linux, which
        // gives "posix(2)".
        EXPECT_EQ(error.technicalDescription(), "posix(" + std::to_string(ENOENT) + ")");
    }
}

// Mode 0775 lets the group write to the folder that holds the socket, so a member could put
// another socket in its place. The listening process is still root's; the folder's mode alone must
// make the client refuse.
TEST_F(HelperTransport, AnEndpointOthersCouldHavePlacedIsNotTalkedTo) {
    ::chmod(m_root.c_str(), 0775);
    HelperClient client(m_socket);
    bool served = false;
    // Becomes true only if a whole frame arrives, so a connection opened and dropped without a
    // request leaves it false.
    serveOnce([&served](int fd) { served = readFrame(fd, kRequestLimit).has_value(); });
    try {
        (void)client.version();
        FAIL();
    } catch (const HelperConnectionError& error) {
        EXPECT_EQ(error.technicalDescription(), "notGenuine");
    }
    // `served` is written on the server's thread and may be read only after this.
    m_server.join();
    EXPECT_FALSE(served) << "no request may reach an untrusted endpoint";
}

TEST_F(HelperTransport, AHelperNotRunningAsRootIsNotTalkedTo) {
    // Root binds the socket (so root owns the file), but the listening process is nobody.
    const std::string socketPath = path("nobody.socket");
    // The socket is made by hand because binding and listening have to happen as different users
    // here.
    UniqueFd fd{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts out zeroed and the copy leaves the last byte alone, so the path stays
    // terminated.
    socketPath.copy(address.sun_path, sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ::chmod(socketPath.c_str(), 0666);

    // The child inherits the bound descriptor and goes on to use it as nobody.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first, since a process that has given up root can no longer change it.
        // listen comes after both, because the kernel keeps the listener's identity from that
        // moment and shows it to the connecting side. _exit leaves without running the test
        // program's own clean-up in the child.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0 || ::listen(fd.get(), 1) != 0) ::_exit(1);
        auto connection = acceptConnection(fd.get());
        // Replies without reading a request: even a well-formed version waiting in the socket must
        // not be accepted.
        if (connection) (void)writeFrame(connection->get(), R"({"version":"4"})");
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    // The child listens once it has dropped its rights; connect only then.
    for (int i = 0; i < 500 && !isListeningSocket(fd.get()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));

    HelperClient client(socketPath);
    try {
        (void)client.version();
        ADD_FAILURE() << "a helper that is not root answered";
    } catch (const HelperConnectionError& error) {
        EXPECT_EQ(error.technicalDescription(), "notGenuine");
    }
    // Waiting for the child collects its exit, so it does not stay behind as a zombie.
    int status = 0;
    ::waitpid(child, &status, 0);
}

} // namespace
} // namespace velmora
