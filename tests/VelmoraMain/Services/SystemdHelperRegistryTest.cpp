// The helper's registration as systemd reports and changes it, against a
// runner that plays systemctl and pkexec; and the model's wrappers, which
// keep the registration off the window's thread.
#include "Model/Model.h"
#include "Services/SystemdHelperRegistry.h"
#include "Support/ThrowawayTree.h"
#include "VelmoraMain/Doubles/TestFacilities.h"
#include "VelmoraMain/Doubles/WaitFor.h"

#include <QThread>

#include <gtest/gtest.h>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using Calls = std::vector<std::vector<std::string>>;

// One row of the status table: the exit code and output the faked systemctl gives back, and the
// state the registry must read from the pair.
struct StatusCase {
    const char* rule;
    RunResult isEnabled;
    HelperState state;
};

// GoogleTest picks this up for failure messages, so a failing row is named by its rule rather than
// dumped as raw bytes.
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.rule; }

class RegistryStatus : public test::ThrowawayTree, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(RegistryStatus, FollowsTheSocketUnit) {
    // The directory has to exist before status() is asked: with a path that does not exist the
    // registry answers missing and runs nothing, and every row would end there.
    fs::create_directories(m_root / "systemd");
    Calls calls;
    SystemdHelperRegistry registry(
        [&](const std::string& program, const std::vector<std::string>& arguments) {
            std::vector<std::string> call{program};
            call.insert(call.end(), arguments.begin(), arguments.end());
            calls.push_back(call);
            return GetParam().isEnabled;
        },
        path("systemd"));
    EXPECT_EQ(registry.status(), GetParam().state);
    // Exactly one call, made without pkexec, so merely reading the state never brings up the
    // administrator prompt.
    EXPECT_EQ(calls, (Calls{{"/usr/bin/systemctl", "is-enabled", "com.sorvanto.app.helper.socket"}}));
}

// The exit code alone cannot decide. Code 1 comes with "disabled" and "masked", which are off, but
// also with the failure to get the unit file, which is missing; the output tells them apart. The
// row with -1 plays a systemctl that could not be started at all.
INSTANTIATE_TEST_SUITE_P(
    Answers, RegistryStatus,
    ::testing::Values(StatusCase{"enabled", {0, "enabled\n"}, HelperState::on},
                      StatusCase{"enabledForThisBootOnly", {0, "enabled-runtime\n"}, HelperState::on},
                      StatusCase{"disabled", {1, "disabled\n"}, HelperState::off},
                      StatusCase{"masked", {1, "masked\n"}, HelperState::off},
                      StatusCase{"notFound", {4, "not-found\n"}, HelperState::missing},
                      StatusCase{"noUnitFile",
                                 {1, "Failed to get unit file state for com.sorvanto.app.helper.socket: No such file "
                                     "or directory\n"},
                                 HelperState::missing},
                      StatusCase{"systemctlCannotStart", {-1, "/usr/bin/systemctl: No such file or directory"},
                                 HelperState::missing}),
    [](const auto& info) { return std::string(info.param.rule); });

TEST(Registry, WithoutSystemdTheHelperIsMissingAndNothingRuns) {
    bool ran = false;
    SystemdHelperRegistry registry(
        [&](const std::string&, const std::vector<std::string>&) {
            // The runner would answer "enabled", so a registry that asked it would report on.
            // Reading missing shows that the directory is checked first.
            ran = true;
            return RunResult{0, "enabled\n"};
        },
        "/nonexistent/run/systemd/system");
    EXPECT_EQ(registry.status(), HelperState::missing);
    EXPECT_FALSE(ran);
}

TEST(Registry, RegistersAndUnregistersThroughTheAdministratorPrompt) {
    Calls calls;
    // Captured by reference, so each later assignment changes what the same registry gets from its
    // next command.
    RunResult answer{0, ""};
    SystemdHelperRegistry registry([&](const std::string& program, const std::vector<std::string>& arguments) {
        std::vector<std::string> call{program};
        call.insert(call.end(), arguments.begin(), arguments.end());
        calls.push_back(call);
        return answer;
    });
    EXPECT_EQ(registry.registerHelper(), std::nullopt);
    EXPECT_EQ(registry.unregisterHelper(), std::nullopt);
    EXPECT_EQ(calls, (Calls{{"/usr/bin/pkexec", "/usr/bin/systemctl", "enable", "--now", "com.sorvanto.app.helper.socket"},
                            {"/usr/bin/pkexec", "/usr/bin/systemctl", "disable", "--now",
                             "com.sorvanto.app.helper.socket"}}));

    // When the command printed something, that text is the failure, without its final newline.
    // When it printed nothing, the subcommand and the exit code stand in, as in "systemctl
    // disable: 1".
    answer = {126, "Error executing command as another user: Request dismissed\n"};
    EXPECT_EQ(registry.registerHelper(), "Error executing command as another user: Request dismissed");
    answer = {1, ""};
    EXPECT_EQ(registry.unregisterHelper(), "systemctl disable: 1");
}

TEST(HelperRegistration, RunsOffTheWindowsThreadAndAnswersOnIt) {
    test::TestFacilities doubles;
    Model model(std::make_shared<Fixture>(), doubles.facilities());

    EXPECT_EQ(test::waitFor(model.registerHelper()), std::nullopt);
    EXPECT_EQ(doubles.registry->state, HelperState::on);
    // Set after the first call succeeded, so the same double now fails and its text must come back
    // through the model unchanged.
    doubles.registry->failure = "Zamítnuto";
    EXPECT_EQ(test::waitFor(model.unregisterHelper()), "Zamítnuto");
    EXPECT_EQ(doubles.registry->calls, (std::vector<std::string>{"register", "unregister"}));
    ASSERT_EQ(doubles.registry->threads.size(), 2u);
    // The double noted the thread of each call; none may be the test's own, which plays the
    // window's thread here.
    for (QThread* thread : doubles.registry->threads) EXPECT_NE(thread, QThread::currentThread());
}

} // namespace
} // namespace velmora
