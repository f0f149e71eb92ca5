// The real helper, run as root under HelperLauncher in a throw-away folder and
// reached through the app's client: the test host is built from the helper's
// own code and differs only in its store root, its allowed client (this test
// program), its idle limit and its tick.
#include "Helper/HelperClient.h"
#include "Helper/HelperConnectionError.h"
#include "Platform/FileOwnership.h"
#include "Platform/ProcessExecutable.h"
#include "Platform/Uuid.h"
#include "Platform/FileInfo.h"
#include "Support/ThrowawayTree.h"
#include "System/SystemError.h"
#include "VelmoraCore/Helper/RootOnlyTree.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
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

    // Starts a launcher for the test host on a new socket; answers the socket's path.
    std::string launch(const std::string& allowedClient, std::chrono::milliseconds idle, std::chrono::milliseconds tick) {
        const std::string socket = path("helper-" + std::to_string(m_launchers.size()) + ".socket");
        const std::vector<std::string> command = {VELMORA_HELPER_LAUNCHER, socket, m_storeRoot + "/Library/Application Support",
                                                  m_host, m_storeRoot, allowedClient,
                                                  std::to_string(idle.count()), std::to_string(tick.count())};
        const pid_t child = ::fork();
        if (child == 0) {
            ::setpgid(0, 0);
            std::vector<char*> argv;
            for (const std::string& part : command) argv.push_back(const_cast<char*>(part.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        EXPECT_GT(child, 0);
        ::setpgid(child, child);
        m_launchers.push_back(child);
        EXPECT_TRUE(eventually([&] { return fs::exists(socket); }, 10s)) << "the launcher made no socket";
        return socket;
    }

    std::string launch() { return launch(m_self, 60s, 5s); }

    static nlohmann::json history(HelperClient& client) {
        const HistoryReply reply = client.history();
        EXPECT_FALSE(reply.error) << *reply.error;
        return nlohmann::json::parse(reply.records.value_or("null"));
    }

    std::string m_self;
    std::string m_storeRoot;
    std::string m_host;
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

    EXPECT_EQ(client.quarantine(item, info->identity.device, info->identity.inode, "Mezipaměť"), std::nullopt);
    EXPECT_FALSE(fs::exists(item));
    nlohmann::json records = history(client);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["phase"], "done");
    EXPECT_EQ(records[0]["originalPath"], item);
    const std::string first = records[0]["id"];

    EXPECT_EQ(client.restore(first), std::nullopt);
    EXPECT_EQ(test::readWholeFile(item + "/data"), "cache");
    EXPECT_EQ(history(client)[0]["phase"], "restored");

    EXPECT_EQ(client.quarantine(item, info->identity.device, info->identity.inode, "Mezipaměť"), std::nullopt);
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
    EXPECT_EQ(client.quarantine(outside, info->identity.device, info->identity.inode, "r"),
              SystemError::refused(Refusal::outsideAllowedZones()).wire());
    EXPECT_TRUE(fs::exists(outside));

    const std::string item = m_storeRoot + "/Library/Caches/com.example.tool";
    fs::create_directories(item);
    const auto itemInfo = fileInfo(item);
    ASSERT_TRUE(itemInfo);
    EXPECT_EQ(client.quarantine(item, itemInfo->identity.device, itemInfo->identity.inode + 1, "r"),
              SystemError::changed().wire());
    EXPECT_TRUE(fs::exists(item));

    const std::string notRestorable = SystemError::notRestorable().wire();
    for (const std::string& id : {std::string("not-a-uuid"), std::string(), Uuid::random().text()}) {
        EXPECT_EQ(client.restore(id), notRestorable) << id;
        EXPECT_EQ(client.purge(id), notRestorable) << id;
    }
    EXPECT_EQ(SystemError::explanation(notRestorable), "Položka v systémové karanténě není.");
}

TEST_F(HelperEndToEnd, AnotherProgramIsNotAdmitted) {
    // The host's copy is root's alone, so only its identity keeps this test program out.
    // It is closed unanswered; whether the client sees the end or a reset depends on timing.
    HelperClient client(launch(m_host, 500ms, 100ms));
    EXPECT_THROW((void)client.version(), HelperConnectionError);
    // Refused connections are not counted, so they cannot keep the helper alive.
    EXPECT_TRUE(eventually([&] { return !isRunning(m_host); }, 10s));
}

TEST_F(HelperEndToEnd, EndsWhenIdleAndTheNextCallStartsItAgain) {
    HelperClient client(launch(m_self, 500ms, 100ms));
    EXPECT_EQ(client.version(), "4");
    EXPECT_TRUE(isRunning(m_host));
    EXPECT_TRUE(eventually([&] { return !isRunning(m_host); }, 10s)) << "the idle helper did not end";
    EXPECT_EQ(client.version(), "4");
    EXPECT_TRUE(isRunning(m_host));
}

TEST_F(HelperEndToEnd, EndsSoonAfterItsExecutableIsReplaced) {
    HelperClient client(launch(m_self, 60s, 200ms));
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
    HelperClient client(launch(m_host, 60s, 60s));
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
    const std::vector<std::string> host = {m_host, m_storeRoot, m_self, "1000", "1000"};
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

} // namespace
} // namespace velmora
