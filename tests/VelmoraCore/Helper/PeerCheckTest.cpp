/*
 * Checks two questions about a local socket: whether the process at the other end runs the very
 * executable expected at a path, and whether a socket path is one that root alone controls. In the
 * AllowedClient tests the test program holds both ends of a socket pair, so the peer it asks about
 * is itself. The Ownership test tries the owner and mode rule on made-up values, without touching
 * files. The TrustedEndpoint test starts from a listening socket that is accepted and then changes
 * one condition at a time. Both fixtures skip where the machine can't meet their ownership needs.
 */
#include "Helper/PeerCheck.h"
#include "Platform/FileOwnership.h"
#include "Platform/ProcessExecutable.h"
#include "Platform/UniqueFd.h"
#include "Platform/UnixSocket.h"
#include "Support/ThrowawayTree.h"
#include "VelmoraCore/Helper/RootOnlyTree.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace velmora {
namespace {

namespace fs = std::filesystem;

struct Pair {
    UniqueFd a;
    UniqueFd b;
};

// Uses EXPECT because a fatal ASSERT can't stand in a function that returns a value. If the call
// fails, both ends hold -1 and the caller's own checks fail too.
Pair socketPair() {
    int fds[2] = {-1, -1};
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    return {UniqueFd{fds[0]}, UniqueFd{fds[1]}};
}

class AllowedClient : public test::ThrowawayTree {
protected:
    void SetUp() override {
        ThrowawayTree::SetUp();
        m_self = ownExecutablePath().value_or("");
        // A failed lookup skips just like a wrong owner or mode, so a test binary built and owned
        // by an ordinary user runs none of these tests.
        const auto self = ownership(m_self);
        if (!self || !self->isRootControlled())
            GTEST_SKIP() << "the test program must be root's alone to stand in for the installed app";
    }
    std::string m_self;
};

TEST_F(AllowedClient, IsTheVeryFileAtTheAppsPath) {
    Pair pair = socketPair();
    EXPECT_TRUE(isAllowedClient(pair.a.get(), m_self));

    // A hard link is the same file; a copy with the same bytes is not.
    const std::string link = path("link");
    const std::string copy = path("copy");
    std::error_code ec;
    fs::create_hard_link(m_self, link, ec);
    // A hard link can't cross file systems, so when the tree and the test program lie on different
    // ones the link check is left out instead of failing.
    if (!ec) {
        EXPECT_TRUE(isAllowedClient(pair.a.get(), link));
    }
    fs::copy_file(m_self, copy);
    EXPECT_FALSE(isAllowedClient(pair.a.get(), copy));
    EXPECT_FALSE(isAllowedClient(pair.a.get(), path("missing")));
    // This program exists, unlike the path before it, so the refusal has to come from comparing it
    // with the peer's.
    EXPECT_FALSE(isAllowedClient(pair.a.get(), "/bin/sh"));
}

TEST_F(AllowedClient, AnythingButAConnectedSocketIsNoClient) {
    EXPECT_FALSE(isAllowedClient(-1, m_self));
    const std::string file = write("plain");
    // Opens properly but is no socket, so there is no peer to ask about; -1 above is not even a
    // descriptor.
    UniqueFd fd{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
    EXPECT_FALSE(isAllowedClient(fd.get(), m_self));
}

TEST(Ownership, RootControlledMeansRootOwnedAndWritableByRootAlone) {
    struct Case {
        std::uint32_t owner;
        std::uint32_t mode;
        bool controlled;
        const char* rule;
    };
    // Each refused row breaks one condition: 0775 carries the group's write bit 020, 0757 the
    // others' write bit 002, and the last has an owner other than 0. The two accepted rows differ
    // in file type, which doesn't matter.
    for (const Case& c : {Case{0, S_IFREG | 0755, true, "root, 0755"}, Case{0, S_IFDIR | 0700, true, "root, 0700"},
                          Case{0, S_IFREG | 0775, false, "group may write"},
                          Case{0, S_IFREG | 0757, false, "others may write"},
                          Case{65534, S_IFREG | 0755, false, "another owner"}}) {
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((Ownership{{}, c.owner, c.mode}.isRootControlled()), c.controlled) << c.rule;
    }
}

class TrustedEndpoint : public test::RootOnlyTree {
protected:
    void SetUp() override {
        RootOnlyTree::SetUp();
        // A skip in the base SetUp returns from that function only. Without this check the code
        // would go on with an empty root and create "real" in the working directory.
        if (IsSkipped()) return;
        fs::create_directories(path("real"));
        auto listening = listenUnixSocket(path("real/helper.socket"), 0666);
        ASSERT_TRUE(listening);
        m_listening = std::move(*listening);
    }
    // Keeps the listening descriptor open while the test runs.
    UniqueFd m_listening;
};

TEST_F(TrustedEndpoint, NeedsARootSocketInFoldersOnlyRootMayWrite) {
    EXPECT_TRUE(isTrustedEndpoint(path("real/helper.socket")));

    // The paths through the link and through .. both lead to the socket accepted above, so only
    // the way there can cause their refusal.
    fs::create_directory_symlink(path("real"), path("link"));
    EXPECT_FALSE(isTrustedEndpoint(path("link/helper.socket"))) << "a link on the way";
    EXPECT_FALSE(isTrustedEndpoint(path("real/../real/helper.socket"))) << "a .. on the way";
    EXPECT_FALSE(isTrustedEndpoint("real/helper.socket")) << "relative";
    std::ofstream(path("real/plain"));
    EXPECT_FALSE(isTrustedEndpoint(path("real/plain"))) << "not a socket";
    EXPECT_FALSE(isTrustedEndpoint(path("real/absent"))) << "missing";

    ASSERT_EQ(::chown(path("real/helper.socket").c_str(), 65534, 65534), 0);
    EXPECT_FALSE(isTrustedEndpoint(path("real/helper.socket"))) << "socket of another owner";
    // Gives the socket back to root, so that the folder checks below can't be refused because of
    // the socket's owner.
    ASSERT_EQ(::chown(path("real/helper.socket").c_str(), 0, 0), 0);

    // 0730 has the group's write bit 020 set. The mode goes back to 0755 before the owner changes,
    // so the last refusal rests on the folder's owner alone.
    ASSERT_EQ(::chmod(path("real").c_str(), 0730), 0);
    EXPECT_FALSE(isTrustedEndpoint(path("real/helper.socket"))) << "folder writable by its group";
    ASSERT_EQ(::chmod(path("real").c_str(), 0755), 0);
    ASSERT_EQ(::chown(path("real").c_str(), 65534, 0), 0);
    EXPECT_FALSE(isTrustedEndpoint(path("real/helper.socket"))) << "folder of another owner";
}

} // namespace
} // namespace velmora
