// The system section's actions against the real helper: the test host, built
// from the helper's own code, under HelperLauncher on a root-only throw-away
// store, reached through the app's client. Removing, restoring and deleting
// for good an item of the caches zone, driven through the model. Root only.
#include "Model/Model.h"
#include "Platform/FileInfo.h"
#include "Platform/FileOwnership.h"
#include "Platform/ProcessExecutable.h"
#include "Services/XPCSystemService.h"
#include "Support/ListeningSocket.h"
#include "VelmoraCore/Helper/RootOnlyTree.h"
#include "VelmoraMain/Doubles/TestFacilities.h"
#include "VelmoraMain/Doubles/WaitFor.h"

#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Forks a launcher on a private socket and runs the model's actions through it, checking both the
// model's state and the files on disk. SetUp() lays out the store, copies the host into the tree
// and only then calls launch(), because those paths go on the launcher's command line. The socket
// path launch() returns is what the test gives to XPCSystemService, the client placed under the
// Model. TearDown() kills the process group before the base class tidies up.
class SystemActionsOnTheRealHelper : public test::RootOnlyTree {
protected:
    void SetUp() override {
        RootOnlyTree::SetUp();
        // A skip in the base class returns only from its own SetUp(), so without this check the
        // launcher would still be forked.
        if (IsSkipped()) return;
        m_self = ownExecutablePath().value_or("");
        const auto self = ownership(m_self);
        // Covers both an ownership that cannot be read and one that is not root's alone. The skip
        // leaves SetUp() before any fork, so m_launcher stays -1.
        if (!self || !self->isRootControlled())
            GTEST_SKIP() << "the test program stands in for the installed app and must be root's alone";
        m_storeRoot = path("root");
        fs::create_directories(m_storeRoot + "/Library/Caches");
        fs::create_directories(path("bin"));
        m_host = path("bin/VelmoraHelperTestHost");
        fs::copy_file(VELMORA_HELPER_TEST_HOST, m_host);
        m_socket = launch();
    }

    // Runs after a skipped SetUp() too. The check for a positive pid matters then: negating the
    // initial -1 would send SIGKILL to process 1.
    void TearDown() override {
        // The launcher and the helper it started share one process group.
        if (m_launcher > 0) {
            ::kill(-m_launcher, SIGKILL);
            ::waitpid(m_launcher, nullptr, 0);
        }
        RootOnlyTree::TearDown();
    }

    // The launcher's arguments: socket, socket group, store data folder, host,
    // then the host's own: store root, allowed client, group, idle, tick, request limit (ms).
    std::string launch() {
        const std::string socket = path("helper.socket");
        const std::string group = std::to_string(strangers());
        // The first element is both the program to execute and its argv[0].
        const std::vector<std::string> command = {VELMORA_HELPER_LAUNCHER, socket, group,
                                                  m_storeRoot + "/Library/Application Support", m_host, m_storeRoot,
                                                  m_self, group, "60000", "5000", "5000"};
        // Parent and child both call setpgid, so the group exists whichever runs first, and the
        // kill by negative pid in TearDown() reaches it.
        m_launcher = ::fork();
        if (m_launcher == 0) {
            ::setpgid(0, 0);
            // The pointers refer to strings in the child's own copy of command, which lasts until
            // execv replaces the process. If execv fails, _exit ends the child without running the
            // test program's cleanup.
            std::vector<char*> argv;
            for (const std::string& part : command) argv.push_back(const_cast<char*>(part.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::setpgid(m_launcher, m_launcher);
        // At most 500 pauses of 20 ms, so about 10 seconds, ending as soon as the socket listens.
        for (int i = 0; i < 500 && !test::isListening(socket); ++i) std::this_thread::sleep_for(20ms);
        EXPECT_TRUE(test::isListening(socket)) << "the launcher's socket does not listen";
        return socket;
    }

    // A group id no user belongs to: only root reaches the socket.
    static gid_t strangers() {
        // If 61000 has a group entry and 61001 has none, the result is 61001. With all thousand
        // taken it falls back to group 0.
        for (gid_t gid = 61000; gid < 62000; ++gid)
            if (::getgrgid(gid) == nullptr) return gid;
        return 0;
    }

    std::string m_self;
    std::string m_storeRoot;
    std::string m_host;
    std::string m_socket;
    pid_t m_launcher = -1;
};

TEST_F(SystemActionsOnTheRealHelper, RemoveRestoreAndPurgeAnItem) {
    const std::string cache = m_storeRoot + "/Library/Caches/com.example.tool";
    fs::create_directories(cache);
    std::ofstream(cache + "/data") << "cache";
    // Read after the data file is written, so that the identity and mark describe the folder as it
    // stands when removed.
    const auto info = fileInfo(cache);
    ASSERT_TRUE(info);
    SystemItem item;
    item.path = cache;
    item.zone = SystemGuard::Zone::caches;
    item.kind = SystemItem::Kind::cache;
    item.identity = info->identity;
    item.mark = markOf(*info);

    test::TestFacilities doubles;
    ModelFacilities facilities = doubles.facilities();
    // Only the system client is replaced; the other facilities stay doubles.
    facilities.system = std::make_shared<XPCSystemService>(m_socket);
    Model model(std::make_shared<Fixture>(), std::move(facilities));

    test::waitFor(model.runSystemAction(SystemAction{.kind = SystemAction::Remove{{item}}}));
    EXPECT_EQ(model.error(), std::nullopt) << model.error().value_or(QString()).toStdString();
    EXPECT_EQ(model.message(), QStringLiteral("Hotovo: 1."));
    EXPECT_FALSE(fs::exists(cache));
    ASSERT_EQ(model.systemHistory().size(), 1u);
    EXPECT_EQ(model.systemHistory()[0].originalPath, cache);
    EXPECT_EQ(model.systemHistory()[0].reason, "Systémová položka");

    test::waitFor(model.restoreSystem(model.systemHistory()[0]));
    EXPECT_EQ(model.message(), QStringLiteral("Obnoveno."));
    EXPECT_TRUE(fs::exists(cache + "/data"));
    EXPECT_TRUE(model.systemHistory().empty());

    // Identity and mark are read again from the restored folder, not assumed to have survived the
    // round trip.
    const auto again = fileInfo(cache);
    ASSERT_TRUE(again);
    item.identity = again->identity;
    item.mark = markOf(*again);
    test::waitFor(model.runSystemAction(SystemAction{.kind = SystemAction::Remove{{item}}}));
    ASSERT_EQ(model.systemHistory().size(), 1u);
    // A copy, because the purge empties the history while the stored path is still needed for the
    // last checks.
    const LogRecord held = model.systemHistory()[0];
    ASSERT_TRUE(held.storedPath.has_value());
    test::waitFor(model.runSystemAction(SystemAction{.kind = SystemAction::Purge{{held}}}));
    EXPECT_EQ(model.error(), std::nullopt) << model.error().value_or(QString()).toStdString();
    EXPECT_EQ(model.message(), QStringLiteral("Hotovo: 1."));
    EXPECT_TRUE(model.systemHistory().empty());
    EXPECT_FALSE(fs::exists(*held.storedPath));
    EXPECT_FALSE(fs::exists(cache));
}

} // namespace
} // namespace velmora
