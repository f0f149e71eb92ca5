// The monitor's list rules: at most 25 rows, busiest first by a stable
// sort, and which rows may offer to quit their application.
#include "Pages/Activity/MonitorRows.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Builds process rows and running applications by hand and checks the monitor's pure functions on
// them, without a window or a real process table. A process and an application belong together
// when their pids match, which the quit and title tests rely on. The default uid equals kUser, so
// a case is about another user only when it passes a uid. The executable is derived from the pid,
// which is where the expected title "p5" comes from.
ProcessUsage process(std::int32_t pid, double cpu, std::int64_t bytes, std::uint32_t uid = 1000) {
    return ProcessUsage{pid, uid, cpu, bytes, "/usr/bin/p" + std::to_string(pid)};
}

std::vector<std::int32_t> pids(const std::vector<ProcessUsage>& rows) {
    std::vector<std::int32_t> result;
    for (const ProcessUsage& row : rows) result.push_back(row.pid);
    return result;
}

TEST(ProcessList, KeepsTheTwentyFiveBusiestInTheTablesOrderWhenEqual) {
    std::vector<ProcessUsage> top;
    // By processor use pid 30 leads and the other 29 tie at 1.5. By memory the tie is by pid % 3:
    // pids 2, 5, 8 and so on up to 29 have 2000 bytes, the multiples of 3 have none.
    for (int pid = 1; pid <= 30; ++pid) top.push_back(process(pid, pid == 30 ? 50 : 1.5, 1000 * (pid % 3)));
    const std::vector<ProcessUsage> byCpu = sortedProcesses(top, false);
    ASSERT_EQ(byCpu.size(), 25u);
    std::vector<std::int32_t> expected{30};
    // One place goes to pid 30, so the 25 rows have room for pids 1 to 24 of the tied ones. An
    // unstable sort could pick or order them differently.
    for (int pid = 1; pid <= 24; ++pid) expected.push_back(pid);
    EXPECT_EQ(pids(byCpu), expected) << "equal use keeps the order of ps";

    const std::vector<ProcessUsage> byMemory = sortedProcesses(top, true);
    ASSERT_EQ(byMemory.size(), 25u);
    const std::vector<std::int32_t> order = pids(byMemory);
    EXPECT_EQ(std::vector<std::int32_t>(order.begin(), order.begin() + 4),
              (std::vector<std::int32_t>{2, 5, 8, 11})) << "2000 bytes first, in table order";
    EXPECT_TRUE(sortedProcesses({}, false).empty());
}

// The bundle and executable paths are fixed and differ from the process's own /usr/bin path, so
// the quit test can tell from which of the two the request takes its executable.
RunningApplication application(std::int32_t pid, std::string name, std::optional<std::string> bundleId) {
    return RunningApplication{pid, std::move(name), "/Applications/X.app", "/Applications/X.app/Contents/MacOS/X",
                              std::move(bundleId), 0};
}

struct QuitCase {
    const char* rule;
    ProcessUsage process;
    std::vector<RunningApplication> applications;
    std::optional<std::string> offeredName;  // nothing: no quit button
};

void PrintTo(const QuitCase& c, std::ostream* out) { *out << c.rule; }

class QuitButton : public ::testing::TestWithParam<QuitCase> {};

constexpr std::uint32_t kUser = 1000;
constexpr std::int32_t kOwnPid = 77;

TEST_P(QuitButton, IsOfferedOnlyForAnotherAppOfTheUser) {
    const QuitCase& c = GetParam();
    const std::optional<RunningApp> request = quitRequest(c.process, c.applications, kUser, kOwnPid);
    // Both sides must agree on whether there is an offer. Past the next line both hold a value, so
    // reading them is valid.
    ASSERT_EQ(request.has_value(), c.offeredName.has_value());
    if (!request) return;
    EXPECT_EQ(request->pid, c.process.pid);
    EXPECT_EQ(request->name, *c.offeredName);
    EXPECT_EQ(request->bytes, c.process.bytes);
    EXPECT_EQ(request->executable, "/Applications/X.app/Contents/MacOS/X");
}

// Most cases change one thing from ordinaryApplication: the pid, the uid, or the application's
// name and identifier. A missing identifier does not block the offer, and an empty name is
// replaced by "?" instead of withdrawing the button.
INSTANTIATE_TEST_SUITE_P(
    Rules, QuitButton,
    ::testing::Values(
        QuitCase{"ordinaryApplication", process(5, 1, 4096), {application(5, "Editor", "com.example.editor")}, "Editor"},
        QuitCase{"noApplicationForThePid", process(5, 1, 4096), {application(6, "Editor", std::nullopt)}, std::nullopt},
        QuitCase{"anotherUsersProcess", process(5, 1, 4096, 0), {application(5, "Editor", std::nullopt)}, std::nullopt},
        QuitCase{"thisAppItself", process(kOwnPid, 1, 4096), {application(kOwnPid, "Sorvanto", std::nullopt)},
                 std::nullopt},
        QuitCase{"theFinder", process(5, 1, 4096), {application(5, "Finder", "com.apple.finder")}, std::nullopt},
        QuitCase{"noIdentifierPasses", process(5, 1, 4096), {application(5, "Tool", std::nullopt)}, "Tool"},
        QuitCase{"namelessShowsQuestionMark", process(5, 1, 4096), {application(5, "", std::nullopt)}, "?"}),
    [](const auto& info) { return std::string(info.param.rule); });

// An application with an empty name counts as having none, so the title falls back to the last
// component of the executable's path, here "p5" from /usr/bin/p5.
TEST(ProcessTitle, IsTheApplicationsNameElseTheExecutables) {
    const ProcessUsage editor = process(5, 1, 1);
    EXPECT_EQ(processTitle(editor, {application(5, "Editor", std::nullopt)}), QStringLiteral("Editor"));
    EXPECT_EQ(processTitle(editor, {application(5, "", std::nullopt)}), QStringLiteral("p5"));
    EXPECT_EQ(processTitle(editor, {}), QStringLiteral("p5"));
}

// The two pages word the same level differently: normal is "V pořádku" on the monitor and "Nízký"
// on the overview. Fresh stats carry no level, and the overview also accepts having no stats at
// all.
TEST(PressureTile, NamesEachLevelAndAnUnreadableOne) {
    SystemStats stats;
    EXPECT_EQ(monitorPressure(stats).label, QStringLiteral("Nevím"));
    EXPECT_EQ(overviewPressure(std::nullopt).label, QStringLiteral("–"));
    stats.pressure = SystemStats::Pressure::normal;
    EXPECT_EQ(monitorPressure(stats).label, QStringLiteral("V pořádku"));
    EXPECT_EQ(overviewPressure(stats).label, QStringLiteral("Nízký"));
    stats.pressure = SystemStats::Pressure::critical;
    EXPECT_EQ(monitorPressure(stats).label, QStringLiteral("Kritický"));
    EXPECT_EQ(monitorPressure(stats).color, QColor(0xFF, 0x8F, 0x8F));
}

} // namespace
} // namespace velmora
