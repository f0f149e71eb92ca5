/*
 * Checks process queries and a guarded signal against live children, and the stat parser against
 * fixed strings. The live tests copy a sleep program into a throwaway tree, start the copy, and
 * compare what is reported with the path it was started from. The parser cases need no process:
 * each pairs a stat text with the place it must give, or with nothing.
 */
#include "Platform/ProcessTable.h"
#include "VelmoraCore/System/ChildProcesses.h"
#include "Support/ThrowawayTree.h"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace velmora {
namespace {

namespace fs = std::filesystem;

class ProcessTable : public test::ThrowawayTree {
protected:
    test::ChildProcesses m_children;
};

TEST_F(ProcessTable, DescribesARunningProcess) {
    const std::string tool = m_children.copySleep(m_root / "bin/tool");
    const pid_t pid = m_children.start(tool);

    const std::vector<std::int32_t> pids = processIds();
    EXPECT_NE(std::ranges::find(pids, pid), pids.end());
    EXPECT_NE(std::ranges::find(pids, ::getpid()), pids.end());
    EXPECT_EQ(processExecutable(pid), tool);
    EXPECT_EQ(processEffectiveUser(pid), ::geteuid());
    // Numbers that cannot stand for a process give an empty result, not a path or a user.
    EXPECT_FALSE(processExecutable(-1));
    EXPECT_FALSE(processEffectiveUser(0));
    const std::optional<ProcessPlace> own = processPlace(::getpid());
    ASSERT_TRUE(own);
    EXPECT_EQ(own->group, ::getpgrp());
    EXPECT_EQ(own->session, ::getsid(0));
    EXPECT_FALSE(own->ended);
}

struct StatCase {
    const char* rule;
    std::string stat;
    std::optional<ProcessPlace> place;
};

class ProcessPlaces : public ::testing::TestWithParam<StatCase> {};

// A program may name itself anything, parentheses and blanks too.
TEST_P(ProcessPlaces, AreReadAfterTheNameWhateverItHolds) {
    const std::optional<ProcessPlace> place = processPlaceFromStat(GetParam().stat);
    // Presence is compared first, so past the return below both sides hold a value and may be
    // dereferenced.
    ASSERT_EQ(place.has_value(), GetParam().place.has_value());
    if (!place) return;
    EXPECT_EQ(place->group, GetParam().place->group);
    EXPECT_EQ(place->session, GetParam().place->session);
    EXPECT_EQ(place->ended, GetParam().place->ended);
}

// After the name come state, parent, group and session. In the second case the name runs to the
// last closing parenthesis, so the place is 44 and 33; stopping at the first would give 2 and 3.
INSTANTIATE_TEST_SUITE_P(
    Stats, ProcessPlaces,
    ::testing::Values(StatCase{"plain", "812 (sleep) S 811 811 800 0 -1 4194304", ProcessPlace{811, 800, false}},
                      StatCase{"nameThatLooksLikeFields", "90 (a) S 1 2 3 (x) R 5 44 33 0", ProcessPlace{44, 33, false}},
                      StatCase{"endedNotCollected", "91 (sh) Z 90 90 90 0", ProcessPlace{90, 90, true}},
                      StatCase{"cutShort", "92 (sh) S 90", std::nullopt},
                      StatCase{"noName", "93 S 1 93 93", std::nullopt}),
    [](const auto& info) { return std::string(info.param.rule); });

TEST_F(ProcessTable, ReplacedExecutableKeepsItsPath) {
    const std::string tool = m_children.copySleep(m_root / "bin/tool");
    const pid_t pid = m_children.start(tool);
    // An update in place: the new file is renamed over the running one.
    m_children.copySleep(m_root / "bin/tool.new");
    fs::rename(m_root / "bin/tool.new", tool);
    EXPECT_EQ(processExecutable(pid), tool);

    fs::remove(tool);
    EXPECT_EQ(processExecutable(pid), tool) << "removed altogether";
}

// The file exists under this very name, so the ending belongs to the path and must not be cut off.
TEST_F(ProcessTable, NameThatReallyEndsLikeTheKernelMarkKeepsIt) {
    const std::string tool = m_children.copySleep(m_root / "bin/tool (deleted)");
    const pid_t pid = m_children.start(tool);
    EXPECT_EQ(processExecutable(pid), tool);
}

// Each refusal differs from the real process in one respect, and the child must still run
// afterwards. The last call comes after waitForEnd, so it meets a process that has ended.
TEST_F(ProcessTable, SignalsOnlyTheProcessAsChecked) {
    const std::string tool = m_children.copySleep(m_root / "bin/tool");
    const pid_t pid = m_children.start(tool);

    EXPECT_FALSE(signalIfUnchanged(pid, m_root / "bin/other", ::geteuid(), SIGTERM)) << "another executable";
    EXPECT_FALSE(signalIfUnchanged(pid, tool, ::geteuid() + 1, SIGTERM)) << "another user";
    EXPECT_TRUE(m_children.running(pid));

    EXPECT_TRUE(signalIfUnchanged(pid, tool, ::geteuid(), SIGTERM));
    EXPECT_EQ(m_children.waitForEnd(pid), SIGTERM);
    EXPECT_FALSE(signalIfUnchanged(pid, tool, ::geteuid(), SIGTERM)) << "the process has gone";
}

} // namespace
} // namespace velmora
