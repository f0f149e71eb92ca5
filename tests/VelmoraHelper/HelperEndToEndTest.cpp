// The real helper, run as root under HelperLauncher in a throw-away folder and
// reached through the app's client: the test host is built from the helper's
// own code and differs only in its store root, its allowed client (this test
// program), its group, its idle limit, its tick and its request deadline.
#include "Delegate.h"
#include "Helper/HelperClient.h"
#include "Helper/HelperConnectionError.h"
#include "Helper/HelperFrame.h"
#include "Helper/HelperMessages.h"
#include "Platform/FileOwnership.h"
#include "Platform/ProcessExecutable.h"
#include "Platform/UniqueFd.h"
#include "Platform/UnixSocket.h"
#include "Platform/Uuid.h"
#include "Platform/FileInfo.h"
#include "Safety/EntryMark.h"
#include "Scanners/SystemCatalog.h"
#include "Support/ListeningSocket.h"
#include "Support/ThrowawayTree.h"
#include "System/SystemError.h"
#include "VelmoraCore/Helper/RootOnlyTree.h"
#include "VelmoraCore/Safety/Newcomer.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Polls `condition` until it holds or `limit` has passed; answers whether it held.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// A program file that some process runs cannot be opened for writing.
bool isRunning(const std::string& program) {
    const int fd = ::open(program.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
    return fd < 0 && errno == ETXTBSY;
}

// Runs a program to its end with `fd3` (or nothing) as descriptor 3; answers its exit status or -1.
int runToEnd(const std::vector<std::string>& command, int fd3 = -1) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (fd3 >= 0 ? ::dup2(fd3, 3) != 3 : (::close(3), false)) ::_exit(126);
        std::vector<char*> argv;
        for (const std::string& part : command) argv.push_back(const_cast<char*>(part.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A group id the group database does not list, so that no user belongs to it.
gid_t unlistedGroup() {
    for (gid_t gid = 61000; gid < 62000; ++gid)
        if (::getgrgid(gid) == nullptr) return gid;
    ADD_FAILURE() << "every group id from 61000 to 61999 is listed";
    return 0;
}

// Runs `body` in a child; answers its exit status, or -1 when it died. The
// child is ended after 30 seconds, so a helper that never answers shows as a failure.
int runInChild(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(30);
        ::_exit(body());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The same in a child that has become uid 65534 with the group `gid` and the supplementary `groups`.
int runAsNobodyWithGroups(gid_t gid, const std::vector<gid_t>& groups, const std::function<int()>& body) {
    return runInChild([&] {
        if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(gid) != 0 || ::setuid(65534) != 0) return 125;
        return body();
    });
}

// The helper's answer to a version request: 0 answered, 1 refused, 2 anything else.
int askVersion(const std::string& socket) {
    try {
        HelperClient client(socket);
        return client.version() == "4" ? 0 : 2;
    } catch (const HelperConnectionError&) {
        return 1;
    } catch (...) {
        return 2;
    }
}

// Lets this process hold `count` descriptors and a few more.
void allowDescriptors(rlim_t count) {
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    limit.rlim_cur = std::max<rlim_t>(limit.rlim_cur, count + 64);
    limit.rlim_max = std::max(limit.rlim_max, limit.rlim_cur);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
}

// Opens up to `count` connections that never send a byte. None waits to be
// taken: while the listening queue is full, a connection is tried again for
// a while (the helper may yet take some), then the rest are not made.
std::vector<UniqueFd> openSilentConnections(const std::string& socket, std::size_t count) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socket.c_str(), socket.size() + 1);
    // A full queue (EAGAIN) empties as the helper accepts, however slowly a loaded machine lets it.
    const auto connectOne = [&] {
        for (const auto giveUp = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < giveUp;) {
            UniqueFd fd{::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)};
            if (!fd) return UniqueFd{};
            if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) return fd;
            if (errno != EAGAIN) return UniqueFd{};
            std::this_thread::sleep_for(2ms);
        }
        return UniqueFd{};
    };
    std::vector<UniqueFd> connections;
    while (connections.size() < count) {
        UniqueFd fd = connectOne();
        if (!fd) break;
        connections.push_back(std::move(fd));
    }
    return connections;
}

// The same made as `uid` with the group `gid`: the helper knows a peer by
// the credentials it connected with, which this process then sheds again.
std::vector<UniqueFd> openSilentConnectionsAs(uid_t uid, gid_t gid, const std::string& socket, std::size_t count) {
    if (::setresgid(-1, gid, -1) != 0 || ::setresuid(-1, uid, -1) != 0) {
        ADD_FAILURE() << "cannot act as " << uid;
        return {};
    }
    std::vector<UniqueFd> connections = openSilentConnections(socket, count);
    if (::setresuid(-1, 0, -1) != 0 || ::setresgid(-1, 0, -1) != 0) ::abort();  // no test may go on as another user
    return connections;
}

// How many of them the helper has closed, as seen from our end.
std::size_t closedByHelper(const std::vector<UniqueFd>& connections) {
    std::vector<pollfd> ends;
    for (const UniqueFd& fd : connections) ends.push_back({fd.get(), POLLIN, 0});
    if (::poll(ends.data(), ends.size(), 0) < 0) return 0;
    return static_cast<std::size_t>(std::ranges::count_if(ends, [](const pollfd& end) { return end.revents != 0; }));
}

// Enough silent connections to use up every descriptor the helper has.
constexpr std::size_t kSilentCrowd = 2000;
constexpr rlim_t kHelperDescriptors = 1024;  // as the helper's unit sets

class HelperEndToEnd : public test::RootOnlyTree {
protected:
    void SetUp() override {
        RootOnlyTree::SetUp();
        if (IsSkipped()) return;
        m_self = ownExecutablePath().value_or("");
        const auto self = ownership(m_self);
        if (!self || !self->isRootControlled())
            GTEST_SKIP() << "the test program stands in for the installed app and must be root's alone";

        m_storeRoot = path("root");
        fs::create_directories(m_storeRoot + "/Library/Caches");
        m_strangers = unlistedGroup();
        m_host = path("bin/VelmoraHelperTestHost");
        fs::create_directories(path("bin"));
        fs::copy_file(VELMORA_HELPER_TEST_HOST, m_host);
    }

    void TearDown() override {
        // The launcher and the helper it started share one process group.
        for (pid_t launcher : m_launchers) {
            ::kill(-launcher, SIGKILL);
            ::waitpid(launcher, nullptr, 0);
        }
        RootOnlyTree::TearDown();
    }

    struct Host {
        std::string client{};         // empty: this test program
        std::optional<gid_t> group{};  // empty: a group nobody is in
        // The group the helper itself is given, when it differs from the socket's.
        std::optional<std::string> helperGroup{};
        std::chrono::milliseconds idle = 60s;
        std::chrono::milliseconds tick = 5s;
        std::chrono::milliseconds request = 5s;
    };

    // Starts a launcher for the test host on a new socket; answers the socket's path.
    std::string launch(const Host& host) {
        const std::string socket = path("helper-" + std::to_string(m_launchers.size()) + ".socket");
        const std::string group = std::to_string(host.group.value_or(m_strangers));
        const std::vector<std::string> command = {VELMORA_HELPER_LAUNCHER, socket, group,
                                                  m_storeRoot + "/Library/Application Support", m_host, m_storeRoot,
                                                  host.client.empty() ? m_self : host.client,
                                                  host.helperGroup.value_or(group),
                                                  std::to_string(host.idle.count()), std::to_string(host.tick.count()),
                                                  std::to_string(host.request.count())};
        const pid_t child = ::fork();
        if (child == 0) {
            ::setpgid(0, 0);
            // The helper gets the descriptors its unit gives it, not what this test raised its own limit to.
            const rlimit descriptors{kHelperDescriptors, kHelperDescriptors};
            if (::setrlimit(RLIMIT_NOFILE, &descriptors) != 0) ::_exit(126);
            std::vector<char*> argv;
            for (const std::string& part : command) argv.push_back(const_cast<char*>(part.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        EXPECT_GT(child, 0);
        ::setpgid(child, child);
        m_launchers.push_back(child);
        EXPECT_TRUE(eventually([&] { return test::isListening(socket); }, 10s)) << "the launcher made no socket";
        return socket;
    }

    std::string launch() { return launch(Host{}); }

    static nlohmann::json history(HelperClient& client) {
        const HistoryReply reply = client.history();
        EXPECT_FALSE(reply.error) << *reply.error;
        return nlohmann::json::parse(reply.records.value_or("null"));
    }

    std::string m_self;
    std::string m_storeRoot;
    std::string m_host;
    gid_t m_strangers = 0;
    std::vector<pid_t> m_launchers;
};

TEST_F(HelperEndToEnd, AnswersItsVersionAndItsHistory) {
    HelperClient client(launch());
    EXPECT_EQ(client.version(), "4");
    EXPECT_EQ(history(client), nlohmann::json::array());
    EXPECT_TRUE(fs::is_directory(m_storeRoot + "/Library/Application Support/Velmora System/Quarantine"));
}

TEST_F(HelperEndToEnd, QuarantinesRestoresAndPurgesASystemItem) {
    HelperClient client(launch());
    const std::string item = m_storeRoot + "/Library/Caches/com.example.tool";
    fs::create_directories(item);
    std::ofstream(item + "/data") << "cache";
    const auto info = fileInfo(item);
    ASSERT_TRUE(info);

    EXPECT_EQ(client.quarantine(item, info->identity.device, info->identity.inode, markOf(*info), "Mezipaměť"),
              std::nullopt);
    EXPECT_FALSE(fs::exists(item));
    nlohmann::json records = history(client);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["phase"], "done");
    EXPECT_EQ(records[0]["originalPath"], item);
    const std::string first = records[0]["id"];

    EXPECT_EQ(client.restore(first), std::nullopt);
    EXPECT_EQ(test::readWholeFile(item + "/data"), "cache");
    EXPECT_EQ(history(client)[0]["phase"], "restored");

    EXPECT_EQ(client.quarantine(item, info->identity.device, info->identity.inode, markOf(*info), "Mezipaměť"),
              std::nullopt);
    records = history(client);
    ASSERT_EQ(records.size(), 2u);
    const std::string second = records[0]["id"];
    EXPECT_NE(second, first);
    EXPECT_EQ(client.purge(second), std::nullopt);
    EXPECT_EQ(history(client)[0]["phase"], "purged");
    EXPECT_FALSE(fs::exists(item));
    EXPECT_TRUE(fs::is_empty(m_storeRoot + "/Library/Application Support/Velmora System/Quarantine"));
}

TEST_F(HelperEndToEnd, RefusalsAndUnknownIdsComeBackAsWireText) {
    HelperClient client(launch());
    const std::string outside = m_storeRoot + "/etc/com.example.tool";
    fs::create_directories(outside);
    const auto info = fileInfo(outside);
    ASSERT_TRUE(info);
    EXPECT_EQ(client.quarantine(outside, info->identity.device, info->identity.inode, markOf(*info), "r"),
              SystemError::refused(Refusal::outsideAllowedZones()).wire());
    EXPECT_TRUE(fs::exists(outside));

    const std::string item = m_storeRoot + "/Library/Caches/com.example.tool";
    fs::create_directories(item);
    const auto itemInfo = fileInfo(item);
    ASSERT_TRUE(itemInfo);
    EXPECT_EQ(client.quarantine(item, itemInfo->identity.device, itemInfo->identity.inode + 1, markOf(*itemInfo),
                                "r"),
              SystemError::changed().wire());
    EXPECT_TRUE(fs::exists(item));

    const std::string notRestorable = SystemError::notRestorable().wire();
    for (const std::string& id : {std::string("not-a-uuid"), std::string(), Uuid::random().text()}) {
        EXPECT_EQ(client.restore(id), notRestorable) << id;
        EXPECT_EQ(client.purge(id), notRestorable) << id;
    }
    EXPECT_EQ(SystemError::explanation(notRestorable), "Položka v systémové karanténě není.");
}

// The system page asks for an item as its scan saw it; a newcomer that took
// the item's name and freed inode since then is not that item.
class HelperEndToEndNewcomer : public HelperEndToEnd {};

TEST_F(HelperEndToEndNewcomer, WithTheScannedItemsInodeIsRefusedAndLeftInPlace) {
    HelperClient client(launch());
    const std::string caches = m_storeRoot + "/Library/Caches";
    const std::string item = caches + "/com.example.tool";
    std::ofstream(item, std::ios::binary) << std::string(65'536, 'i');
    const ProcessRunner noLaunchctl = [](const std::string&, const std::vector<std::string>&) { return RunResult{}; };
    const std::vector<SystemItem> scanned = SystemCatalog{m_storeRoot}.items({}, {}, noLaunchctl);
    ASSERT_EQ(scanned.size(), 1u);
    const SystemItem& seen = scanned[0];
    const std::string newcomer(4'096, 'n');
    if (!test::replaceWithNewcomer(item, caches, Date{}, newcomer))
        GTEST_SKIP() << "this file system does not hand out a freed inode again";
    ASSERT_EQ(fileInfo(item)->identity, seen.identity) << "the newcomer carries the scanned identity";

    const auto answer =
        client.quarantine(item, seen.identity.device, seen.identity.inode, seen.mark, "Systémová položka");
    EXPECT_EQ(answer, SystemError::changed().wire());
    EXPECT_EQ(SystemError::explanation(answer.value_or("")), "Položka se mezitím změnila.");
    EXPECT_TRUE(test::readWholeFile(item) == newcomer) << "the newcomer stays where it was";
    EXPECT_EQ(history(client), nlohmann::json::array()) << "nothing is recorded";
}

TEST_F(HelperEndToEnd, AnotherProgramIsNotAdmitted) {
    // The host's copy is root's alone, so only its identity keeps this test program out.
    // It is closed unanswered; whether the client sees the end or a reset depends on timing.
    HelperClient client(launch({.client = m_host, .idle = 500ms, .tick = 100ms}));
    EXPECT_THROW((void)client.version(), HelperConnectionError);
    // Refused connections are not counted, so they cannot keep the helper alive.
    EXPECT_TRUE(eventually([&] { return !isRunning(m_host); }, 10s));
}

TEST_F(HelperEndToEnd, EndsWhenIdleAndTheNextCallStartsItAgain) {
    HelperClient client(launch({.idle = 500ms, .tick = 100ms}));
    EXPECT_EQ(client.version(), "4");
    EXPECT_TRUE(isRunning(m_host));
    EXPECT_TRUE(eventually([&] { return !isRunning(m_host); }, 10s)) << "the idle helper did not end";
    EXPECT_EQ(client.version(), "4");
    EXPECT_TRUE(isRunning(m_host));
}

TEST_F(HelperEndToEnd, EndsSoonAfterItsExecutableIsReplaced) {
    HelperClient client(launch({.tick = 200ms}));
    EXPECT_EQ(client.version(), "4");
    const std::string started = path("bin/started");
    fs::create_hard_link(m_host, started);
    fs::copy_file(VELMORA_HELPER_TEST_HOST, m_host + ".new");
    fs::rename(m_host + ".new", m_host);

    // Far below the idle limit: only the replacement can end it.
    EXPECT_TRUE(eventually([&] { return !isRunning(started); }, 5s)) << "the replaced helper kept running";
    EXPECT_EQ(client.version(), "4") << "the next call starts the new helper";
    EXPECT_TRUE(isRunning(m_host));
}

TEST_F(HelperEndToEnd, AnotherProgramCannotEndAReplacedHelper) {
    HelperClient client(launch({.client = m_host, .tick = 60s}));
    EXPECT_THROW((void)client.version(), HelperConnectionError) << "refused, but the helper is started";
    ASSERT_TRUE(isRunning(m_host));
    const std::string started = path("bin/started");
    fs::create_hard_link(m_host, started);
    fs::copy_file(VELMORA_HELPER_TEST_HOST, m_host + ".new");
    fs::rename(m_host + ".new", m_host);

    EXPECT_THROW((void)client.version(), HelperConnectionError);
    EXPECT_TRUE(isRunning(started)) << "a stranger's connection ended the helper; only its tick or the app's may";
}

TEST_F(HelperEndToEnd, ServesOnlyAListeningSocketOnDescriptorThree) {
    fs::create_directories(m_storeRoot + "/Library/Application Support");
    const std::vector<std::string> host = {m_host, m_storeRoot, m_self, "0", "1000", "1000", "1000"};
    EXPECT_EQ(runToEnd(host), 3) << "nothing on descriptor 3";
    const int file = ::open(m_host.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(runToEnd(host, file), 3) << "a plain file on descriptor 3";
    ::close(file);
    EXPECT_FALSE(fs::exists(m_storeRoot + "/Library/Application Support/Velmora System"))
        << "no store is made without a socket to serve";
}

TEST_F(HelperEndToEnd, AnUnsafeStoreIsNeverServedNorRepaired) {
    const std::string base = m_storeRoot + "/Library/Application Support/Velmora System";
    fs::create_directories(base);
    fs::permissions(base, fs::perms(0755));

    HelperClient client(launch());
    EXPECT_THROW((void)client.version(), HelperConnectionError);
    EXPECT_EQ(fs::status(base).permissions(), fs::perms(0755)) << "nothing is repaired";
    EXPECT_FALSE(fs::exists(base + "/Quarantine"));
}

TEST(HelperProgram, EndsWithStatusOneWhenNotRoot) {
    const auto run = [] { return runToEnd({VELMORA_HELPER}); };
    EXPECT_EQ(test::runningAsRoot() ? test::runAsNobody(run) : run(), 1);
}

// Who may use the helper is decided by the user who connected; every row
// connects from a child of this test program, the allowed client, as uid 65534.
struct AccessCase {
    const char* rule;
    bool nobodysGroupAllowed;  // at the socket, else a group nobody is in
    bool helperHasNoGroup;     // the helper is given a group the database does not know
    bool sessionGroupIsOther;  // the child's own group is not 65534
    bool carriesAllowedGroup;  // the allowed group is among the child's supplementary groups
    bool served;
};

void PrintTo(const AccessCase& c, std::ostream* out) { *out << c.rule; }

class HelperAccess : public HelperEndToEnd, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(HelperAccess, OnlyRootAndTheGroupAreServed) {
    const AccessCase& c = GetParam();
    fs::permissions(m_root, fs::perms(0755));  // still root's alone, and open to uid 65534 on the way to the socket
    const gid_t allowed = c.nobodysGroupAllowed ? 65534 : m_strangers;
    const std::string socket = launch(
        {.group = allowed, .helperGroup = c.helperHasNoGroup ? std::optional<std::string>("velmora-no-such-group")
                                                             : std::nullopt});
    const gid_t own = c.sessionGroupIsOther ? m_strangers : 65534;
    const std::vector<gid_t> groups = c.carriesAllowedGroup ? std::vector<gid_t>{allowed} : std::vector<gid_t>{};

    EXPECT_EQ(runAsNobodyWithGroups(own, groups, [&] { return askVersion(socket); }), c.served ? 0 : 1) << c.rule;
    EXPECT_EQ(askVersion(socket), 0) << "root is always served";
}

INSTANTIATE_TEST_SUITE_P(Users, HelperAccess, ::testing::Values(
    AccessCase{"memberByItsOwnGroup", true, false, false, false, true},
    AccessCase{"memberByTheUserDatabase", true, false, true, true, true},
    AccessCase{"strangerKeptOutByTheSocket", false, false, false, false, false},
    AccessCase{"strangerStillCarryingTheGroupIsRefused", false, false, false, true, false},
    // The socket lets the user in; a helper without a group of its own admits root alone.
    AccessCase{"withoutAGroupOnlyRootIsServed", true, true, false, false, false},
    AccessCase{"withoutAGroupNotEvenTheSocketsGroupIsServed", true, true, true, true, false}),
    [](const ::testing::TestParamInfo<AccessCase>& info) { return std::string(info.param.rule); });

// A crowd of connections that never send anything, from the allowed client itself.
class SilentCrowd : public HelperEndToEnd {
protected:
    void SetUp() override {
        HelperEndToEnd::SetUp();
        if (IsSkipped()) return;
        allowDescriptors(kSilentCrowd);
    }

    std::vector<UniqueFd> openCrowd(const std::string& socket) {
        std::vector<UniqueFd> crowd = openSilentConnections(socket, kSilentCrowd);
        EXPECT_GT(crowd.size(), kHelperDescriptors) << "too few connections to have used up the helper's descriptors";
        return crowd;
    }
};

TEST_F(SilentCrowd, PastTheCapConnectionsAreClosedAtOnce) {
    fs::permissions(m_root, fs::perms(0755));  // open to the users below on the way to the socket
    // Far longer than the wait below: only the cap can have closed them.
    const std::string socket = launch({.group = 65534, .request = 60s});
    // One user holds no more than its share, so members of one group more
    // than the cap holds fill it; each opens twice its share.
    const std::size_t users = Delegate::kConnectionCap / Delegate::kClientShare + 1;
    std::vector<UniqueFd> crowd;
    for (std::size_t i = 0; i < users; ++i)
        std::ranges::move(openSilentConnectionsAs(static_cast<uid_t>(65534 - i), 65534, socket, 2 * Delegate::kClientShare),
                          std::back_inserter(crowd));
    ASSERT_EQ(crowd.size(), users * 2 * Delegate::kClientShare);
    EXPECT_TRUE(eventually([&] { return closedByHelper(crowd) + Delegate::kConnectionCap == crowd.size(); }, 20s))
        << closedByHelper(crowd) << " of " << crowd.size() << " closed, the cap holding " << Delegate::kConnectionCap;
    EXPECT_TRUE(isRunning(m_host));
}

TEST_F(SilentCrowd, AnotherClientIsServedWhileTheCrowdStaysConnected) {
    const std::string socket = launch({.request = 1s});
    const std::vector<UniqueFd> crowd = openCrowd(socket);
    // Refused while the held ones wait out their deadline, then served; the child gives up after 30 seconds.
    const int served = runInChild([&] {
        for (;;) {
            if (askVersion(socket) == 0) return 0;
            std::this_thread::sleep_for(20ms);
        }
    });
    EXPECT_EQ(served, 0) << "the crowd kept another client out";
}

TEST_F(SilentCrowd, DoesNotKeepTheHelperFromEndingWhenIdle) {
    const std::string socket = launch({.idle = 500ms, .tick = 100ms, .request = 60s});
    // On a loaded machine the helper may end idle before it takes this first
    // connection; the launcher starts it again for the next.
    EXPECT_TRUE(eventually([&] { return askVersion(socket) == 0; }, 10s));
    const std::vector<UniqueFd> crowd = openCrowd(socket);
    EXPECT_TRUE(eventually([&] { return !isRunning(m_host); }, 10s))
        << "connections that sent no request kept the helper running";
}

TEST_F(SilentCrowd, OneUsersCrowdLeavesPlacesForAnotherUser) {
    fs::permissions(m_root, fs::perms(0755));  // open to uid 65534 on the way to the socket
    // Far longer than the child waits: only the share per user can leave a place free.
    const std::string socket = launch({.group = 65534, .request = 60s});
    const std::vector<UniqueFd> crowd = openCrowd(socket);
    const int served = runAsNobodyWithGroups(65534, {}, [&] {
        for (;;) {
            if (askVersion(socket) == 0) return 0;
            std::this_thread::sleep_for(20ms);
        }
    });
    EXPECT_EQ(served, 0) << "root's silent connections kept the member out";
}

// Threads of a child, running as `uid` with the group `gid` and the
// supplementary `groups`, connecting and closing as fast as they can until
// the child is ended. Made once at least one of its connections went through.
class ConnectionFlood {
public:
    static constexpr int kThreads = 8;

    ConnectionFlood(const std::string& socket, uid_t uid, gid_t gid, const std::vector<gid_t>& groups) {
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "no pipe";
            return;
        }
        m_child = ::fork();
        if (m_child == 0) {
            ::alarm(120);
            if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(125);
            std::atomic<bool> told{false};
            for (int i = 0; i < kThreads; ++i)
                std::thread([&] {
                    for (;;) {
                        auto connection = connectUnixSocket(socket);
                        if (connection && !told.exchange(true)) (void)!::write(ready[1], "x", 1);
                    }
                }).detach();
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char byte = 0;
        m_running = m_child > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ~ConnectionFlood() {
        if (m_child <= 0) return;
        ::kill(m_child, SIGKILL);
        ::waitpid(m_child, nullptr, 0);
    }
    ConnectionFlood(const ConnectionFlood&) = delete;
    ConnectionFlood& operator=(const ConnectionFlood&) = delete;

    [[nodiscard]] bool running() const { return m_running; }

private:
    pid_t m_child = -1;
    bool m_running = false;
};

// One member's connect-and-close flood must not starve another user: the
// group and program checks of the flood's connections are no work done
// before anyone else's connection is taken.
TEST_F(HelperEndToEnd, AnotherUserIsServedThroughOneMembersConnectionFlood) {
    fs::permissions(m_root, fs::perms(0755));  // open to uid 65534 on the way to the socket
    const std::string socket = launch({.group = 65534});
    ASSERT_EQ(askVersion(socket), 0);
    // A member by the user database, the check that has to look the user up.
    const ConnectionFlood flood(socket, 65534, m_strangers, {65534});
    ASSERT_TRUE(flood.running());
    for (int request = 0; request < 26; ++request)
        EXPECT_EQ(runInChild([&] { return askVersion(socket); }), 0) << "request " << request << " went unanswered";
}

// A client that speaks to the helper byte by byte over a raw connection.
class SlowClient : public HelperEndToEnd {
protected:
    static UniqueFd connectTo(const std::string& socket) {
        auto connection = connectUnixSocket(socket);
        EXPECT_TRUE(connection) << connection.error().message();
        return connection ? std::move(*connection) : UniqueFd{};
    }

    static std::string frameOf(const HelperRequest& request) {
        return encodeFrame(encodeRequest(request).value()).value();
    }

    // Whether the helper has closed its end; what it sent stays unread.
    static bool closedByHelper(int fd) {
        pollfd end{fd, POLLRDHUP, 0};
        return ::poll(&end, 1, 0) > 0 && (end.revents & (POLLHUP | POLLRDHUP)) != 0;
    }
};

TEST_F(SlowClient, ATricklingRequestIsCutAtItsDeadline) {
    const std::string socket = launch({.request = 1s});
    const UniqueFd connection = connectTo(socket);
    ASSERT_TRUE(connection);
    // Each byte comes well within the deadline, so only a deadline for the whole request ends it.
    const std::string frame = frameOf(PurgeRequest{std::string(1000, 'x')});
    bool cut = false;
    for (std::size_t i = 0; i < 100 && !cut; ++i) {
        (void)::send(connection.get(), frame.data() + i, 1, MSG_NOSIGNAL);  // far from the whole frame
        std::this_thread::sleep_for(200ms);
        cut = closedByHelper(connection.get());
    }
    EXPECT_TRUE(cut) << "a request paced byte by byte held its place for 20 s";
}

TEST_F(SlowClient, AReplyTakenTooSlowlyIsCutAtItsDeadline) {
    // Time enough for this test to take the whole history at full speed below.
    const std::string socket = launch({.request = 3s});
    HelperClient client(socket);
    const std::string item = m_storeRoot + "/Library/Caches/com.example.tool";
    fs::create_directories(item);
    const auto info = fileInfo(item);
    ASSERT_TRUE(info);
    ASSERT_EQ(client.quarantine(item, info->identity.device, info->identity.inode, markOf(*info), "r"), std::nullopt);
    // A history far longer than a socket's buffers: many operations like the one just made.
    const std::string journal = m_storeRoot + "/Library/Application Support/Velmora System/operations.jsonl";
    std::string done;
    {
        std::ifstream lines(journal);
        for (std::string line; std::getline(lines, line);) done = line;
    }
    ASSERT_FALSE(done.empty());
    {
        std::ofstream append(journal, std::ios::app);
        for (int i = 0; i < 20'000; ++i) {
            nlohmann::json record = nlohmann::json::parse(done);
            record["id"] = Uuid::random().text();
            append << record.dump() << '\n';
        }
    }
    ASSERT_GT(history(client).size(), 20'000u);

    const UniqueFd connection = connectTo(socket);
    ASSERT_TRUE(connection);
    const std::string frame = frameOf(HistoryRequest{});
    ASSERT_FALSE(sendAll(connection.get(), frame));
    // The history takes the helper a while to build; its deadline runs from then.
    pollfd begun{connection.get(), POLLIN, 0};
    ASSERT_EQ(::poll(&begun, 1, 60'000), 1) << "no reply began";
    std::array<unsigned char, 4> header{};
    ASSERT_EQ(::recv(connection.get(), header.data(), header.size(), MSG_WAITALL), 4);
    const std::size_t length = (std::size_t{header[0]} << 24) | (std::size_t{header[1]} << 16) |
                               (std::size_t{header[2]} << 8) | header[3];
    // Some of the reply now and then, so the helper's writes never stall for
    // long, but far too slowly to take the whole reply within 20 seconds.
    bool closed = false;
    std::size_t taken = 0;
    std::vector<char> sip(64 * 1024);
    for (int i = 0; i < 80 && !closed; ++i) {
        std::this_thread::sleep_for(250ms);
        closed = closedByHelper(connection.get());
        const ssize_t got = ::recv(connection.get(), sip.data(), sip.size(), MSG_DONTWAIT);
        if (got > 0) taken += static_cast<std::size_t>(got);
    }
    ASSERT_TRUE(closed) << "a reader taking " << taken << " bytes in 20 s held its place";
    // What the helper had sent before it closed is still there to read.
    for (;;) {
        const ssize_t got = ::recv(connection.get(), sip.data(), sip.size(), 0);
        if (got <= 0) break;
        taken += static_cast<std::size_t>(got);
    }
    EXPECT_LT(taken, length) << "the reply was whole: the helper closed only when done";
}

TEST_F(SlowClient, TheHelperDoesNotEndForIdlenessWhileARequestArrives) {
    const std::string socket = launch({.idle = 500ms, .tick = 100ms, .request = 60s});
    const UniqueFd connection = connectTo(socket);
    ASSERT_TRUE(connection);
    const std::string frame = frameOf(VersionRequest{});
    ASSERT_FALSE(sendAll(connection.get(), std::string_view(frame).substr(0, 2)));
    std::this_thread::sleep_for(2s);  // four times the idle limit
    ASSERT_FALSE(sendAll(connection.get(), std::string_view(frame).substr(2)));
    const auto reply = readFrame(connection.get(), kReplyLimit);
    ASSERT_TRUE(reply) << "the helper ended with the request in flight";
    const auto decoded = decodeReply(*reply);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->version, "4");
}

} // namespace
} // namespace velmora
