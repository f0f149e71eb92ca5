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
    EXPECT_FALSE(processExecutable(-1));
    EXPECT_FALSE(processEffectiveUser(0));
}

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

TEST_F(ProcessTable, NameThatReallyEndsLikeTheKernelMarkKeepsIt) {
    const std::string tool = m_children.copySleep(m_root / "bin/tool (deleted)");
    const pid_t pid = m_children.start(tool);
    EXPECT_EQ(processExecutable(pid), tool);
}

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
