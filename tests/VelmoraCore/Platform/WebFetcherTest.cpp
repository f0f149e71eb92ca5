/*
 * Runs the web fetcher against a local HTTPS server and checks which answers it accepts, which
 * addresses it refuses and what ends a transfer. The fixture starts a server for each test and
 * hands its certificate to the fetch settings; a test registers answers by path, fetches, then
 * reads the server's record of requests, connections and body bytes. A refused or failed fetch
 * shows as nullopt, so those counters tell how far it got. Two groups need no such server: a bare
 * listener that never answers a TLS handshake, and a table of addresses for isHttpsAddress().
 */
#include "Platform/WebAddress.h"
#include "Platform/WebFetcher.h"
#include "Support/ThrowawayTree.h"
#include "VelmoraCore/Platform/LocalHttpsServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::HttpsResponse;
using Delivery = HttpsResponse::Delivery;

class WebFetch : public test::ThrowawayTree {
protected:
    // The base class goes first because the server is given m_root. The certificate must be in the
    // settings before a test fetches, or the server would not be trusted.
    void SetUp() override {
        ThrowawayTree::SetUp();
        m_server = std::make_unique<test::LocalHttpsServer>(m_root.string());
        m_settings.caFile = m_server->certificate();
    }
    // Drops the server before the base class cleans up the folder it was given.
    void TearDown() override {
        m_server.reset();
        ThrowawayTree::TearDown();
    }

    std::optional<std::string> fetch(const std::string& path) { return fetchWeb(m_server->url(path), m_settings); }

    std::unique_ptr<test::LocalHttpsServer> m_server;
    WebFetchSettings m_settings;
};

TEST_F(WebFetch, AnswersTheBodyOfA200WithOnlyItsUserAgent) {
    m_server->answer("/feed.xml", {.status = 200, .headers = {}, .body = "<rss/>", .delivery = Delivery::whole});

    EXPECT_EQ(fetch("/feed.xml"), "<rss/>");
    const std::vector<std::string> requests = m_server->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].starts_with("GET /feed.xml HTTP/1.1\r\n")) << requests[0];
    // The line breaks on both sides make this match one whole header line, not part of a longer
    // value.
    EXPECT_NE(requests[0].find("\r\nUser-Agent: UpdateCheck/1\r\n"), std::string::npos) << requests[0];
    EXPECT_EQ(requests[0].find("Cookie"), std::string::npos) << requests[0];
}

TEST_F(WebFetch, FollowsRedirectsWithinHttpsWithoutKeepingCookies) {
    m_server->answer("/moved", {.status = 301,
                                .headers = {"Location: /here", "Set-Cookie: session=1; Path=/"},
                                .body = "",
                                .delivery = Delivery::whole});
    m_server->answer("/here", {.status = 200, .headers = {}, .body = "arrived", .delivery = Delivery::whole});

    EXPECT_EQ(fetch("/moved"), "arrived");
    const std::vector<std::string> requests = m_server->requests();
    ASSERT_EQ(requests.size(), 2u);
    // The first answer set a cookie for the whole site, so a client that kept cookies would send
    // it with this second request.
    EXPECT_EQ(requests[1].find("Cookie"), std::string::npos) << requests[1];
}

TEST_F(WebFetch, NeverFollowsARedirectToPlainHttp) {
    // The target names this same server's port, so a client that did follow the redirect would
    // come back here and not to some unrelated service.
    m_server->answer("/downgrade",
                     {.status = 302,
                      .headers = {"Location: http://127.0.0.1:" + std::to_string(m_server->port()) + "/plain"},
                      .body = "",
                      .delivery = Delivery::whole});
    m_server->answer("/plain", {.status = 200, .headers = {}, .body = "plain", .delivery = Delivery::whole});

    EXPECT_EQ(fetch("/downgrade"), std::nullopt);
    EXPECT_EQ(m_server->connections(), 1u) << "the plain address must not even be tried";
}

TEST_F(WebFetch, MakesNoRequestForAnAddressThatIsNotHttps) {
    m_server->answer("/ok", {.status = 200, .headers = {}, .body = "ok", .delivery = Delivery::whole});
    const std::string hostAndPort = "127.0.0.1:" + std::to_string(m_server->port());

    // The addresses are built by hand because fetch() would put the server's own https prefix in
    // front. They include near misses: a scheme in capitals, a single slash, and no scheme at all.
    for (const std::string& url : std::vector<std::string>{"http://" + hostAndPort + "/ok", "ftp://" + hostAndPort + "/ok",
                                   "HTTPS://" + hostAndPort + "/ok", "https:/" + hostAndPort + "/ok",
                                   std::string("file:///etc/hostname"), "//" + hostAndPort + "/ok", hostAndPort + "/ok"}) {
        EXPECT_EQ(fetchWeb(url, m_settings), std::nullopt) << url;
    }
    EXPECT_EQ(m_server->connections(), 0u);
}

TEST_F(WebFetch, AcceptsOnlyStatus200) {
    for (const int status : {201, 203, 204, 206, 304, 404, 500}) {
        const std::string path = "/status" + std::to_string(status);
        // HTTP allows no body with 204 and 304, so these two are served empty.
        const bool bodyless = status == 204 || status == 304;
        m_server->answer(path, {.status = status, .headers = {}, .body = bodyless ? "" : "body",
                                .delivery = Delivery::whole});
        EXPECT_EQ(fetch(path), std::nullopt) << status;
    }
}

TEST_F(WebFetch, DistrustsACertificateItWasNotGiven) {
    m_server->answer("/ok", {.status = 200, .headers = {}, .body = "ok", .delivery = Delivery::whole});

    // This call passes no settings, so it knows nothing of the test certificate. The fetch after
    // it reaches the same path with the certificate and succeeds, which shows that trust made the
    // difference.
    EXPECT_EQ(webFetcher(m_server->url("/ok")), std::nullopt);
    EXPECT_EQ(fetch("/ok"), "ok");
}

// The test sets no maxBytes, so it pins the default cap: 5,000,000 bytes pass and 5,000,001 do
// not. A chunked answer carries no total length, so there the excess shows only while the body
// arrives.
TEST_F(WebFetch, CapsTheBodyAtFiveMillionBytesWhetherOrNotItsLengthIsAnnounced) {
    const std::string exact(5'000'000, 'a');
    const std::string over(5'000'001, 'b');
    m_server->answer("/exact", {.status = 200, .headers = {}, .body = exact, .delivery = Delivery::whole});
    m_server->answer("/over", {.status = 200, .headers = {}, .body = over, .delivery = Delivery::whole});
    m_server->answer("/exact-chunked", {.status = 200, .headers = {}, .body = exact, .delivery = Delivery::chunked});
    m_server->answer("/over-chunked", {.status = 200, .headers = {}, .body = over, .delivery = Delivery::chunked});

    EXPECT_EQ(fetch("/exact"), exact);
    EXPECT_EQ(fetch("/exact-chunked"), exact);
    // The two accepted fetches have already added their bodies to the counter, so only the growth
    // from here on counts.
    const std::size_t sentBefore = m_server->bodyBytesSent();
    EXPECT_EQ(fetch("/over"), std::nullopt);
    EXPECT_LT(m_server->bodyBytesSent() - sentBefore, over.size()) << "an announced oversize body is not received";
    EXPECT_EQ(fetch("/over-chunked"), std::nullopt);
}

TEST_F(WebFetch, StopsReceivingAnEndlessBodyAtTheCap) {
    m_server->answer("/endless", {.status = 200, .headers = {}, .body = "", .delivery = Delivery::endless});
    m_settings.maxBytes = 100'000;
    // Generous on purpose, so that the small cap and not the clock ends the transfer.
    m_settings.totalLimit = std::chrono::seconds(60);

    EXPECT_EQ(fetch("/endless"), std::nullopt);
    // Had the transfer run on to its time limit, gigabytes would have passed.
    EXPECT_LT(m_server->bodyBytesSent(), 64u * 1024 * 1024);
}

TEST_F(WebFetch, GivesUpOnAServerThatFallsSilent) {
    m_server->answer("/silent", {.status = 200, .headers = {}, .body = "", .delivery = Delivery::silent});
    // Shortened so that the test waits about a second and not the default time.
    m_settings.idleLimit = std::chrono::seconds(1);

    EXPECT_EQ(fetch("/silent"), std::nullopt);
}

TEST_F(WebFetch, EndsATransferThatOutlastsItsTotalLimit) {
    // One byte every 100 ms never counts as idle; only the total limit ends it.
    m_server->answer("/trickle", {.status = 200, .headers = {}, .body = "", .delivery = Delivery::trickle});
    m_settings.idleLimit = std::chrono::seconds(1);
    // Longer than the idle limit, so a transfer wrongly taken for idle would have ended earlier.
    m_settings.totalLimit = std::chrono::seconds(2);

    EXPECT_EQ(fetch("/trickle"), std::nullopt);
    // Some of the body did go out, so the fetch did not fail while connecting.
    EXPECT_GT(m_server->bodyBytesSent(), 0u);
}

TEST(WebFetchConnect, GivesUpOnAHandshakeThatIsNeverAnswered) {
    // The kernel completes the TCP handshake for a listener nobody accepts
    // from; the TLS handshake then waits for an answer that never comes.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    // Zeroed, the address asks for port 0, which lets the kernel pick a free port.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Without listen() the kernel would refuse the connection at once, and the time limit would go
    // untested.
    ASSERT_EQ(::listen(listener, 4), 0);
    // Writes the chosen port back into address, so this must come before the URL is built from it.
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    WebFetchSettings settings;
    // The TCP connection succeeds here, so this limit has to cover the TLS handshake as well.
    settings.connectLimit = std::chrono::seconds(1);

    EXPECT_EQ(fetchWeb("https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/", settings), std::nullopt);
    ::close(listener);
}

// One address and the verdict expected for it. The rule is free text, blanks included, because it
// is printed and not used as a test name.
struct AddressCase {
    const char* text;
    bool usable;
    const char* rule;
};

// Names each case after its rule in test listings.
void PrintTo(const AddressCase& c, std::ostream* out) { *out << c.rule; }

class HttpsAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(HttpsAddress, NeedsTheExactSchemeAndAHost) {
    const AddressCase& c = GetParam();
    EXPECT_EQ(isHttpsAddress(c.text), c.usable) << c.rule;
}

INSTANTIATE_TEST_SUITE_P(Rules, HttpsAddress, ::testing::Values(
    AddressCase{"https://example.com/appcast.xml", true, "plain feed"},
    AddressCase{"https://example.com:8443/a?b=c#d", true, "port, query and fragment"},
    AddressCase{"http://example.com/appcast.xml", false, "plain http"},
    AddressCase{"HTTPS://example.com/", false, "scheme in capitals"},
    AddressCase{"https:///appcast.xml", false, "no host"},
    AddressCase{"https://:443/appcast.xml", false, "only a port"},
    AddressCase{"https://user@/appcast.xml", false, "only a user"},
    AddressCase{"https:/example.com/", false, "no authority"},
    AddressCase{"https://exa mple.com/", false, "blank in the host"},
    AddressCase{"https://example.com/a b", false, "blank in the path"},
    AddressCase{"https://example.com/\n", false, "line break"},
    AddressCase{"", false, "empty"}));

} // namespace
} // namespace velmora
