// Our launchctl on a throw-away home whose agents run small scripts: the
// output forms the catalogue reads, switching an agent off (it ends, with
// everything it started, and stays off) and on (it starts), whose processes
// count as the agent's, the refusals, and the system domain's overrides that
// every user can read.
#include "Platform/LaunchctlStandIn.h"
#include "Platform/ProcessTable.h"
#include "Platform/JobProcesses.h"
#include "Platform/ProgramProcesses.h"
#include "Platform/PropertyList.h"
#include "Platform/PropertyListWriter.h"
#include "Startup/LaunchctlOutput.h"
#include "Support/BinaryPlist.h"
#include "Support/ThrowawayTree.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// The scripts wait on a pipe nobody writes to: they never fork, so no
// passing copy of the shell stands beside the agent. The polite one ends at
// the request to end; the stubborn one ignores it and only the kill after
// its ExitTimeOut stops it.
constexpr const char* kPoliteScript = "read line < \"$0.wait\"\n";
constexpr const char* kStubbornScript = "trap '' TERM\nread line < \"$0.wait\"\n";

std::string jobPlist(const std::string& label, const std::vector<std::string>& arguments, const std::string& more = {}) {
    std::string array;
    for (const std::string& argument : arguments) array += "<string>" + argument + "</string>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Label</key><string>" + label +
           "</string><key>ProgramArguments</key><array>" + array + "</array>" + more + "</dict></plist>\n";
}

// A binary property list can carry what XML cannot: a NUL or a line feed in a text.
std::string binaryText(const std::string& text) {
    std::string out = text.size() < 15 ? std::string(1, static_cast<char>(0x50 | text.size())) : "\x5F\x11";
    if (text.size() >= 15) test::appendBigEndian(out, text.size(), 2);
    return out + text;
}

std::string binaryJobPlist(const std::string& label, const std::string& program) {
    using namespace std::string_literals;
    return test::binaryPlist({"\xD3\x00\x01\x00\x02\x00\x03\x00\x04\x00\x05\x00\x06"s, binaryText("Label"),
                              binaryText("ProgramArguments"), binaryText("RunAtLoad"), binaryText(label),
                              "\xA1\x00\x07"s, "\x09"s, binaryText(program)});
}

std::string guiDomain() { return "gui/" + std::to_string(::getuid()); }

bool alive(std::int32_t pid) {
    // A process that ended but was not collected yet still answers kill();
    // its command line is empty by then.
    std::ifstream commandLine("/proc/" + std::to_string(pid) + "/cmdline");
    return ::kill(pid, 0) == 0 && commandLine.peek() != std::ifstream::traits_type::eof();
}

// The processes of a process group, as the kernel answers for each.
std::vector<std::int32_t> groupMembers(std::int32_t group) {
    std::vector<std::int32_t> members;
    for (const std::int32_t pid : processIds())
        if (::getpgid(pid) == group && alive(pid)) members.push_back(pid);
    return members;
}

// Waits until the processes have all ended, each pinned by a process
// descriptor and watched for its end; false when one still runs at the limit.
bool allEnd(const std::vector<std::int32_t>& pids, std::chrono::seconds limit) {
    std::vector<pollfd> watched;
    for (const std::int32_t pid : pids) {
        const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        if (fd >= 0) watched.push_back({fd, POLLIN, 0});
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool ended = true;
    for (pollfd& entry : watched) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        int ready = 0;
        do {
            ready = ::poll(&entry, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
        } while (ready < 0 && errno == EINTR);
        ended = ended && ready > 0;
        ::close(entry.fd);
    }
    return ended;
}

// Waits, bounded, for the condition to hold; the agents' scripts start their
// children on their own time.
template <typename Condition> bool becomes(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class LaunchctlStandIn : public test::ThrowawayTree {
protected:
    void SetUp() override {
        ThrowawayTree::SetUp();
        fs::create_directories(m_root / "home/Library/LaunchAgents");
        fs::create_directories(m_root / "Library/LaunchAgents");
        fs::create_directories(m_root / "Library/LaunchDaemons");
        fs::create_directories(m_root / "Library/Application Support");
        m_places = {path("home"), m_root.string()};
    }

    void TearDown() override {
        for (const auto& [script, label] : m_jobs)
            if (const auto program = programIdentity(script))
                endJobProcesses({{*program, mark(label)}}, ::getuid(), std::chrono::milliseconds(0));
        for (const std::int32_t group : m_groups) ::kill(-group, SIGKILL);
        ThrowawayTree::TearDown();
    }

    static EnvironmentMark mark(const std::string& label) { return "XPC_SERVICE_NAME=" + label; }

    // An executable script in the tree, waiting on a pipe of its own.
    std::string script(const std::string& name, const std::string& body, const std::string& shebang = "#!/bin/sh") {
        const std::string file = write("bin/" + name, shebang + "\n" + body);
        fs::permissions(file, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        EXPECT_EQ(::mkfifo((file + ".wait").c_str(), 0600), 0);
        return file;
    }

    // A user agent that runs at load, ended in TearDown whatever the test did; answers its property list's path.
    std::string agent(const std::string& label, const std::string& program, const std::string& more = {}) {
        m_jobs.emplace_back(program, label);
        return write("home/Library/LaunchAgents/" + label + ".plist",
                     jobPlist(label, {program}, "<key>RunAtLoad</key><true/>" + more));
    }

    RunResult launchctl(const std::vector<std::string>& arguments) const {
        return launchctlStandIn(m_places, arguments);
    }

    std::set<std::string> running() const { return runningLabels(launchctl({"list"}).output); }
    std::set<std::string> disabled(const std::string& domain) const {
        return disabledLabels(launchctl({"print-disabled", domain}).output);
    }

    std::vector<std::int32_t> processesOf(const std::string& program, const std::string& label) const {
        const auto identity = programIdentity(program);
        return identity ? processesRunning(*identity, mark(label), ::getuid()) : std::vector<std::int32_t>{};
    }

    // The agent's one running program process, once the sleep it starts
    // runs beside it in its process group (killed in TearDown); 0 when it
    // does not come to that.
    std::int32_t startedWithChild(const std::string& program, const std::string& label) {
        const std::string sleep = programIdentity("sleep")->file;
        std::vector<std::int32_t> started;
        std::vector<std::int32_t> group;
        const auto childSleeps = [&] {
            return group.size() == 2 && processExecutable(group[0] == started[0] ? group[1] : group[0]) == sleep;
        };
        if (!becomes([&] { return (started = processesOf(program, label)).size() == 1 &&
                                  (group = groupMembers(started[0]), childSleeps()); }))
            return 0;
        m_groups.push_back(started[0]);
        return started[0];
    }

    LaunchdPlaces m_places;
    std::vector<std::pair<std::string, std::string>> m_jobs; // script, label
    std::vector<std::int32_t> m_groups;                      // process groups of agents that start children
};

TEST_F(LaunchctlStandIn, AnswersInLaunchctlsOutputForms) {
    EXPECT_EQ(launchctl({"print-disabled", guiDomain()}), (RunResult{0, "disabled services = {\n}\n"}))
        << "no overrides yet";
    EXPECT_EQ(launchctl({"list"}), (RunResult{0, "PID\tStatus\tLabel\n"}));

    ASSERT_EQ(launchctl({"disable", guiDomain() + "/com.example.off"}), (RunResult{0, ""}));
    ASSERT_EQ(launchctl({"enable", guiDomain() + "/com.example.on"}), (RunResult{0, ""}));
    EXPECT_EQ(launchctl({"print-disabled", guiDomain()}),
              (RunResult{0, "disabled services = {\n\t\"com.example.off\" => disabled\n\t\"com.example.on\" => enabled\n}\n"}));

    const std::string program = script("agent.sh", kPoliteScript);
    ASSERT_EQ(launchctl({"bootstrap", guiDomain(), agent("com.example.agent", program)}).status, 0);
    const std::vector<std::int32_t> pids = processesOf(program, "com.example.agent");
    ASSERT_EQ(pids.size(), 1u);
    EXPECT_EQ(launchctl({"list"}),
              (RunResult{0, "PID\tStatus\tLabel\n" + std::to_string(pids[0]) + "\t0\tcom.example.agent\n"}));
}

TEST_F(LaunchctlStandIn, SwitchingOffEndsTheAgentAndKeepsItFromStarting) {
    const std::string program = script("agent.sh", kPoliteScript);
    const std::string plist = agent("com.example.agent", program);
    ASSERT_EQ(launchctl({"bootstrap", guiDomain(), plist}), (RunResult{0, ""}));
    const std::vector<std::int32_t> started = processesOf(program, "com.example.agent");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_NE(::getsid(started[0]), ::getsid(0)) << "started in a session of its own";
    EXPECT_EQ(running(), std::set<std::string>{"com.example.agent"});

    const std::string target = guiDomain() + "/com.example.agent";
    ASSERT_EQ(launchctl({"disable", target}).status, 0);
    ASSERT_EQ(launchctl({"bootout", target}), (RunResult{0, ""}));
    EXPECT_FALSE(alive(started[0]));
    EXPECT_TRUE(running().empty());
    EXPECT_EQ(disabled(guiDomain()), std::set<std::string>{"com.example.agent"});

    const RunResult again = launchctl({"bootstrap", guiDomain(), plist});
    EXPECT_EQ(again.status, 5) << "a disabled agent does not start";
    EXPECT_EQ(again.output, "Služba com.example.agent je vypnutá.\n");
    EXPECT_TRUE(processesOf(program, "com.example.agent").empty());
    EXPECT_EQ(launchctl({"bootout", target}).status, 3) << "nothing left to end";

    ASSERT_EQ(launchctl({"enable", target}).status, 0);
    ASSERT_EQ(launchctl({"bootstrap", guiDomain(), plist}).status, 0);
    EXPECT_TRUE(disabled(guiDomain()).empty());
    EXPECT_EQ(running(), std::set<std::string>{"com.example.agent"}) << "switched on, it runs again";
    EXPECT_EQ(launchctl({"bootstrap", guiDomain(), plist}).status, 37) << "and is not started twice";
    EXPECT_EQ(processesOf(program, "com.example.agent").size(), 1u);
}

TEST_F(LaunchctlStandIn, AnAgentThatIgnoresTheRequestIsKilledAfterItsExitTimeOut) {
    const std::string program = script("stubborn.sh", kStubbornScript);
    const std::string plist = agent("com.example.stubborn", program, "<key>ExitTimeOut</key><integer>1</integer>");
    ASSERT_EQ(launchctl({"bootstrap", guiDomain(), plist}).status, 0);
    const std::vector<std::int32_t> started = processesOf(program, "com.example.stubborn");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(launchctl({"bootout", guiDomain() + "/com.example.stubborn"}), (RunResult{0, ""}));
    EXPECT_FALSE(alive(started[0]));
}

struct StartedChildCase {
    const char* rule;
    std::string body;
    std::string more; // further keys of the agent's property list
    bool childEnds;
};

void PrintTo(const StartedChildCase& c, std::ostream* os) { *os << c.rule; }

class WhatTheAgentStarted : public LaunchctlStandIn, public ::testing::WithParamInterface<StartedChildCase> {};

// launchd ends a job's process group with the job: switching an agent off
// leaves nothing it started running, unless the agent abandons its group.
TEST_P(WhatTheAgentStarted, EndsWithTheAgentUnlessItAbandonsItsGroup) {
    const StartedChildCase& c = GetParam();
    // A label of the row's own: a child left without its leader is the job's
    // by its mark alone, so another test's job of the same label, running
    // meanwhile in another process, would count it as its own.
    const std::string label = std::string("com.example.child.") + c.rule;
    const std::string program = script("agent.sh", c.body);
    ASSERT_EQ(launchctl({"bootstrap", guiDomain(), agent(label, program, c.more)}), (RunResult{0, ""}));
    const std::int32_t started = startedWithChild(program, label);
    ASSERT_NE(started, 0) << "the agent's child runs";
    const std::vector<std::int32_t> group = groupMembers(started);
    const std::int32_t child = group[0] == started ? group[1] : group[0];

    const std::string target = guiDomain() + "/" + label;
    ASSERT_EQ(launchctl({"disable", target}).status, 0);
    EXPECT_EQ(launchctl({"bootout", target}), (RunResult{0, ""}));
    EXPECT_TRUE(allEnd({started}, std::chrono::seconds(5))) << "the agent's program has ended";
    if (c.childEnds) {
        EXPECT_TRUE(allEnd({child}, std::chrono::seconds(5))) << "what it started has ended too";
        EXPECT_TRUE(running().empty());
    } else {
        EXPECT_TRUE(alive(child)) << "an abandoned group is left as it is";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Children, WhatTheAgentStarted,
    ::testing::Values(
        StartedChildCase{"childInTheForeground", "sleep 3600\n", "", true},
        StartedChildCase{"childInTheBackground", "sleep 3600 &\nread line < \"$0.wait\"\n", "", true},
        StartedChildCase{"childWithoutTheMark", "env -u XPC_SERVICE_NAME sleep 3600 &\nread line < \"$0.wait\"\n", "",
                         true},
        StartedChildCase{"childThatIgnoresTheRequest",
                         "sh -c \"trap '' TERM; exec sleep 3600\" &\nread line < \"$0.wait\"\n",
                         "<key>ExitTimeOut</key><integer>1</integer>", true},
        StartedChildCase{"abandonedGroup", "sleep 3600 &\nread line < \"$0.wait\"\n",
                         "<key>AbandonProcessGroup</key><true/>", false}),
    [](const auto& info) { return std::string(info.param.rule); });

// A program that ended and left a child in its group has not ended the job:
// the child runs under the job's name and is what switching it off ends.
// Once the job abandons its group, such a child is no longer the job's.
TEST_F(LaunchctlStandIn, AJobWhoseOnlyProcessLeftIsWhatItStartedRunsOn) {
    for (const bool abandons : {false, true}) {
        // Labels no other test uses: the child left without its leader is the job's by its mark alone.
        const std::string label = abandons ? "com.example.abandons" : "com.example.orphaned";
        const std::string program = script(label + ".sh", "sleep 3600 &\nread line < \"$0.wait\"\n");
        const std::string plist = agent(label, program, abandons ? "<key>AbandonProcessGroup</key><true/>" : "");
        ASSERT_EQ(launchctl({"bootstrap", guiDomain(), plist}), (RunResult{0, ""})) << label;
        const std::int32_t started = startedWithChild(program, label);
        ASSERT_NE(started, 0) << label;
        const std::vector<std::int32_t> group = groupMembers(started);
        const std::int32_t child = group[0] == started ? group[1] : group[0];
        ASSERT_EQ(::kill(started, SIGKILL), 0);
        ASSERT_TRUE(allEnd({started}, std::chrono::seconds(5))) << label;
        ASSERT_TRUE(alive(child)) << label;

        if (abandons) {
            EXPECT_EQ(launchctl({"list"}), (RunResult{0, "PID\tStatus\tLabel\n"}));
            EXPECT_EQ(launchctl({"bootout", guiDomain() + "/" + label}).status, 3) << "nothing of the job runs";
            EXPECT_TRUE(alive(child));
            continue;
        }
        EXPECT_EQ(launchctl({"list"}), (RunResult{0, "PID\tStatus\tLabel\n" + std::to_string(child) + "\t0\t" + label + "\n"}));
        EXPECT_EQ(launchctl({"bootstrap", guiDomain(), plist}).status, 37) << "a job that runs is not started twice";
        EXPECT_EQ(launchctl({"bootout", guiDomain() + "/" + label}), (RunResult{0, ""}));
        EXPECT_TRUE(allEnd({child}, std::chrono::seconds(5)));
        EXPECT_TRUE(running().empty());
    }
}

struct ScriptCase {
    const char* rule;
    const char* shebang;
};

class ScriptsRunThroughTheirInterpreter : public LaunchctlStandIn, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(ScriptsRunThroughTheirInterpreter, CountAsTheAgentsProgram) {
    const std::string program = script("agent with blank.sh", kPoliteScript, GetParam().shebang);
    ASSERT_EQ(launchctl({"bootstrap", guiDomain(), agent("com.example.agent", program)}).status, 0);
    EXPECT_EQ(running(), std::set<std::string>{"com.example.agent"});
    ASSERT_EQ(launchctl({"bootout", guiDomain() + "/com.example.agent"}).status, 0);
    EXPECT_TRUE(running().empty());
}

INSTANTIATE_TEST_SUITE_P(Shebangs, ScriptsRunThroughTheirInterpreter,
                         ::testing::Values(ScriptCase{"plainInterpreter", "#!/bin/sh"},
                                           ScriptCase{"interpreterWithOption", "#!/bin/sh -e"},
                                           ScriptCase{"interpreterThroughEnv", "#!/usr/bin/env sh"}),
                         [](const auto& info) { return std::string(info.param.rule); });

TEST_F(LaunchctlStandIn, OnlyTheJobsOwnProcessesAreListedAndEnded) {
    // Neither a viewer holding the agent's script open nor the same script
    // started by someone else (a shell of the user's own running the same
    // program) is the agent: neither is listed, and bootout ends neither.
    const std::string program = script("agent.sh", kPoliteScript);
    agent("com.example.agent", program);
    const auto viewer = startDetached(*programIdentity("/usr/bin/tail"), {"tail", "-f", program},
                                      mark("com.example.agent"));
    const auto stranger = startDetached(*programIdentity(program), {program}, mark("com.example.other"));
    m_jobs.emplace_back(program, "com.example.other");
    ASSERT_TRUE(viewer.has_value());
    ASSERT_TRUE(stranger.has_value());
    EXPECT_TRUE(running().empty());
    EXPECT_EQ(launchctl({"bootout", guiDomain() + "/com.example.agent"}).status, 3);
    EXPECT_TRUE(alive(*viewer));
    EXPECT_TRUE(alive(*stranger));
    ::kill(*viewer, SIGKILL);
    ::kill(*stranger, SIGKILL);
}

TEST_F(LaunchctlStandIn, AJobThatStartsOnDemandIsLoadedWithoutStarting) {
    const std::string program = script("agent.sh", kPoliteScript);
    const std::string plist = write("home/Library/LaunchAgents/demand.plist", jobPlist("com.example.demand", {program}));
    EXPECT_EQ(launchctl({"bootstrap", guiDomain(), plist}), (RunResult{0, ""}));
    EXPECT_TRUE(processesOf(program, "com.example.demand").empty());
}

struct RefusalCase {
    const char* rule;
    std::vector<std::string> arguments;
    std::int32_t status;
    std::string output; // "@root" and "@gui" stand for the tree and the caller's domain, as in `arguments`
};

class Refusals : public LaunchctlStandIn, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusals, SayWhyInCzechAndChangeNothing) {
    const RefusalCase& c = GetParam();
    write("home/Library/LaunchAgents/broken.plist", "not a property list");
    write("home/Library/LaunchAgents/gone.plist",
          jobPlist("com.example.gone", {path("bin/missing")}, "<key>RunAtLoad</key><true/>"));
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments)
        arguments.push_back(argument.starts_with("@gui") ? guiDomain() + argument.substr(4)
                            : argument.starts_with("@root") ? m_root.string() + argument.substr(5)
                                                            : argument);
    const RunResult result = launchctl(arguments);
    EXPECT_EQ(result.status, c.status) << c.rule;
    std::string expected = c.output;
    for (std::size_t at; (at = expected.find("@root")) != std::string::npos;) expected.replace(at, 5, m_root.string());
    for (std::size_t at; (at = expected.find("@gui")) != std::string::npos;) expected.replace(at, 4, guiDomain());
    EXPECT_EQ(result.output, expected) << c.rule;
    EXPECT_FALSE(fs::exists(guiOverridesFile(path("home")))) << c.rule;
}

const std::string kOtherUser = "gui/" + std::to_string(::getuid() + 1);

INSTANTIATE_TEST_SUITE_P(
    Verbs, Refusals,
    ::testing::Values(
        RefusalCase{"unknownVerb", {"load", "x"}, 64,
                    "Tenhle launchctl umí jen print-disabled, list, enable, disable, bootstrap a bootout.\n"},
        RefusalCase{"noVerb", {}, 64, "Tenhle launchctl umí jen print-disabled, list, enable, disable, bootstrap a bootout.\n"},
        RefusalCase{"anotherUsersDomain", {"print-disabled", kOtherUser}, 113, "Doména " + kOtherUser + " tu není.\n"},
        RefusalCase{"anotherUsersAgent", {"disable", kOtherUser + "/com.example.a"}, 113,
                    "Služba " + kOtherUser + "/com.example.a tu není.\n"},
        RefusalCase{"labelWithAQuote", {"disable", "@gui/a\" => enabled"}, 113, "Služba @gui/a\" => enabled tu není.\n"},
        RefusalCase{"labelEndingInABlank", {"disable", "@gui/com.example.a "}, 113,
                    "Služba @gui/com.example.a  tu není.\n"},
        RefusalCase{"bootoutOfAnUnknownLabel", {"bootout", "@gui/com.example.none"}, 113,
                    "Služba com.example.none tu není.\n"},
        RefusalCase{"bootstrapOfAFileWithoutLabel", {"bootstrap", "@gui", "@root/home/Library/LaunchAgents/broken.plist"},
                    1, "Soubor @root/home/Library/LaunchAgents/broken.plist nepopisuje žádnou službu.\n"},
        RefusalCase{"bootstrapOfAMissingProgram", {"bootstrap", "@gui", "@root/home/Library/LaunchAgents/gone.plist"}, 1,
                    "Program @root/bin/missing tu není.\n"}),
    [](const auto& info) { return std::string(info.param.rule); });

struct HostileLabelCase {
    const char* rule;
    std::string label;
};

void PrintTo(const HostileLabelCase& c, std::ostream* os) { *os << c.rule; }

class HostileJobLabels : public LaunchctlStandIn, public ::testing::WithParamInterface<HostileLabelCase> {};

// launchd marks a job's processes with its label, and list prints it on a
// line of its own: a label that a NUL would cut short, or one that brings a
// line of its own, would pass the job off as another. Such a file is no job.
TEST_P(HostileJobLabels, AreNoJobs) {
    const std::string program = script("agent.sh", kPoliteScript);
    agent("com.example.victim", program);
    const std::string hostile = write("home/Library/LaunchAgents/hostile.plist", binaryJobPlist(GetParam().label, program));
    m_jobs.emplace_back(program, GetParam().label);

    EXPECT_EQ(launchctl({"bootstrap", guiDomain(), hostile}),
              (RunResult{1, "Soubor " + hostile + " nepopisuje žádnou službu.\n"}));
    EXPECT_TRUE(processesOf(program, "com.example.victim").empty()) << "nothing runs as the other agent";
    EXPECT_EQ(launchctl({"list"}), (RunResult{0, "PID\tStatus\tLabel\n"}));
}

INSTANTIATE_TEST_SUITE_P(
    Labels, HostileJobLabels,
    ::testing::Values(HostileLabelCase{"nulCutsItShort", std::string("com.example.victim\0.hidden", 26)},
                      HostileLabelCase{"lineFeedAddsALine", "com.example.own\n1\t0\tcom.example.victim"}),
    [](const auto& info) { return std::string(info.param.rule); });

struct UnshowableLabelCase {
    const char* rule;
    std::string label;
    std::string shown; // how a refusal names it
};

void PrintTo(const UnshowableLabelCase& c, std::ostream* os) { *os << c.rule; }

class UnshowableJobLabels : public LaunchctlStandIn, public ::testing::WithParamInterface<UnshowableLabelCase> {};

// A control, format or separator character (other than the blank) shows as
// nothing, moves the text around it or breaks its line for whoever reads
// the output: such a label is neither started nor switched, nor listed for
// a process that carries it from before, nor printed from an overrides file
// that holds it from before (where it stays).
TEST_P(UnshowableJobLabels, AreRefusedStartNothingAndAreNeverPrinted) {
    const UnshowableLabelCase& c = GetParam();
    const std::string program = script("agent.sh", kPoliteScript);
    const std::string plist = write("home/Library/LaunchAgents/unshowable.plist", binaryJobPlist(c.label, program));
    m_jobs.emplace_back(program, c.label);

    EXPECT_EQ(launchctl({"bootstrap", guiDomain(), plist}),
              (RunResult{1, "Soubor " + plist + " nepopisuje žádnou službu.\n"}));
    EXPECT_TRUE(processesOf(program, c.label).empty()) << "nothing started";
    for (const char* verb : {"disable", "enable"})
        EXPECT_EQ(launchctl({verb, guiDomain() + "/" + c.label}),
                  (RunResult{113, "Služba " + guiDomain() + "/" + c.shown + " tu není.\n"}))
            << verb;
    EXPECT_FALSE(fs::exists(guiOverridesFile(path("home")))) << "nothing stored";

    ASSERT_TRUE(startDetached(*programIdentity(program), {program}, mark(c.label)).has_value());
    ASSERT_EQ(processesOf(program, c.label).size(), 1u);
    EXPECT_EQ(launchctl({"list"}), (RunResult{0, "PID\tStatus\tLabel\n"})) << "a process from before is not listed";

    const std::optional<std::string> before =
        xmlPropertyList(PlistValue{PlistDictionary{{c.label, PlistValue{true}}, {"com.example.off", PlistValue{true}}}});
    ASSERT_TRUE(before);
    const std::string file = write("home/Library/Application Support/Velmora/Launchd/disabled.plist", *before);
    EXPECT_EQ(launchctl({"print-disabled", guiDomain()}),
              (RunResult{0, "disabled services = {\n\t\"com.example.off\" => disabled\n}\n"}));
    ASSERT_EQ(launchctl({"disable", guiDomain() + "/com.example.more"}).status, 0);
    const std::optional<PlistValue> kept = readPropertyList(file);
    ASSERT_TRUE(kept && kept->dictionary());
    EXPECT_TRUE(kept->dictionary()->contains(c.label)) << "the override from before stays in its file";
}

INSTANTIATE_TEST_SUITE_P(
    Labels, UnshowableJobLabels,
    ::testing::Values(
        UnshowableLabelCase{"delete", "com.example.\x7F", "com.example.<U+007F>"},
        UnshowableLabelCase{"nextLine", "com.example.own\xC2\x85" "1", "com.example.own<U+0085>1"},
        UnshowableLabelCase{"controlSequenceIntroducer", "com.example.\xC2\x9B" "2J", "com.example.<U+009B>2J"},
        UnshowableLabelCase{"lineSeparator", "com.example.own\xE2\x80\xA8victim", "com.example.own<U+2028>victim"},
        UnshowableLabelCase{"rightToLeftOverride", "com.example.\xE2\x80\xAEtnega", "com.example.<U+202E>tnega"},
        UnshowableLabelCase{"zeroWidthSpace", "com.exam\xE2\x80\x8Bple.agent", "com.exam<U+200B>ple.agent"},
        UnshowableLabelCase{"leadingByteOrderMark", "\xEF\xBB\xBF" "com.example.agent", "<U+FEFF>com.example.agent"},
        UnshowableLabelCase{"trailingNoBreakSpace", "com.example.agent\xC2\xA0", "com.example.agent<U+00A0>"},
        UnshowableLabelCase{"leadingIdeographicSpace", "\xE3\x80\x80" "com.example.agent", "<U+3000>com.example.agent"}),
    [](const auto& info) { return std::string(info.param.rule); });

// Letters of any script and a blank inside are shown whole, and such labels work as before.
TEST_F(LaunchctlStandIn, OrdinaryLabelsAreTaken) {
    const std::string program = script("agent.sh", kPoliteScript);
    for (const std::string label : {"com.example.agent", "com.example.my agent", "cz.příklad.agent"}) {
        const std::string plist = write("home/Library/LaunchAgents/ordinary.plist", binaryJobPlist(label, program));
        m_jobs.emplace_back(program, label);
        ASSERT_EQ(launchctl({"bootstrap", guiDomain(), plist}), (RunResult{0, ""})) << label;
        EXPECT_EQ(running(), std::set<std::string>{label});
        ASSERT_EQ(launchctl({"disable", guiDomain() + "/" + label}), (RunResult{0, ""})) << label;
        EXPECT_TRUE(disabled(guiDomain()).contains(label)) << label;
        ASSERT_EQ(launchctl({"bootout", guiDomain() + "/" + label}), (RunResult{0, ""})) << label;
        EXPECT_TRUE(running().empty()) << label;
    }
}

TEST_F(LaunchctlStandIn, AMarkWithANulStartsNothing) {
    const std::string program = script("agent.sh", kPoliteScript);
    m_jobs.emplace_back(program, "com.example.victim");
    const auto started = startDetached(*programIdentity(program), {program},
                                       mark(std::string("com.example.victim\0.hidden", 26)));
    ASSERT_FALSE(started.has_value());
    EXPECT_EQ(started.error(), std::errc::invalid_argument);
    EXPECT_TRUE(processesOf(program, "com.example.victim").empty());
}

// The overrides file is the user's own to edit: whatever its keys hold,
// print-disabled names exactly the labels it keeps off, and the keys it
// cannot show stay in the file.
TEST_F(LaunchctlStandIn, PrintDisabledShowsOnlyLabelsItCanShowWhole) {
    const std::vector<std::string> hostile{"x\" => enabled\n\t\"com.example.victim", "com.example.victim ",
                                           " com.example.victim", "com.example.victim\t"};
    std::string keys;
    for (const std::string& key : hostile) keys += "<key>" + key + "</key><true/>";
    const std::string file = write("home/Library/Application Support/Velmora/Launchd/disabled.plist",
                                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + keys +
                                       "<key>com.example.off</key><true/><key>com.example.on</key><false/>"
                                       "</dict></plist>\n");

    EXPECT_EQ(disabled(guiDomain()), std::set<std::string>{"com.example.off"});
    const std::string shown = launchctl({"print-disabled", guiDomain()}).output;
    EXPECT_EQ(shown, "disabled services = {\n\t\"com.example.off\" => disabled\n\t\"com.example.on\" => enabled\n}\n");

    ASSERT_EQ(launchctl({"disable", guiDomain() + "/com.example.more"}).status, 0);
    const std::optional<PlistValue> kept = readPropertyList(file);
    const PlistDictionary* keptKeys = kept ? kept->dictionary() : nullptr;
    ASSERT_NE(keptKeys, nullptr);
    for (const std::string& key : hostile) EXPECT_TRUE(keptKeys->contains(key)) << "rewriting the file keeps " << key;
    EXPECT_TRUE(keptKeys->contains("com.example.more"));
}

TEST_F(LaunchctlStandIn, ADamagedOverridesFileIsReportedAndKept) {
    const std::string file = write("home/Library/Application Support/Velmora/Launchd/disabled.plist", "<plist><dict>");
    const RunResult shown = launchctl({"print-disabled", guiDomain()});
    EXPECT_EQ(shown, (RunResult{1, "Záznam služeb " + file + " nejde přečíst.\n"}));
    EXPECT_EQ(launchctl({"disable", guiDomain() + "/com.example.agent"}).status, 1);
    EXPECT_EQ(test::readWholeFile(file), "<plist><dict>") << "not written over";
}

TEST_F(LaunchctlStandIn, SystemOverridesAreRootsToWriteAndEveryonesToRead) {
    if (!test::runningAsRoot()) GTEST_SKIP() << "the system domain is switched as root";
    fs::permissions(m_root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    // The helper writes with umask 077; the app must still read what it wrote.
    const mode_t previous = ::umask(077);
    const RunResult switched = launchctl({"disable", "system/com.example.daemon"});
    ::umask(previous);
    ASSERT_EQ(switched, (RunResult{0, ""}));
    EXPECT_EQ(disabled("system"), std::set<std::string>{"com.example.daemon"});
    EXPECT_TRUE(disabled(guiDomain()).empty()) << "domains are kept apart";

    const LaunchdPlaces places = m_places;
    const int asUser = test::runAsNobody([&places] {
        const RunResult read = launchctlStandIn(places, {"print-disabled", "system"});
        if (disabledLabels(read.output) != std::set<std::string>{"com.example.daemon"}) return 1;
        const RunResult write = launchctlStandIn(places, {"enable", "system/com.example.daemon"});
        return write == RunResult{1, "Doménu system může měnit jen správce.\n"} ? 0 : 2;
    });
    EXPECT_EQ(asUser, 0) << "1: a user cannot read the system overrides; 2: a user could change them";
    EXPECT_EQ(disabled("system"), std::set<std::string>{"com.example.daemon"});
}

TEST_F(LaunchctlStandIn, ASystemFolderOthersCanWriteIsNotTrusted) {
    if (!test::runningAsRoot()) GTEST_SKIP() << "the system domain is switched as root";
    const fs::path folder = fs::path(systemOverridesFile(m_root.string())).parent_path();
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::all);
    EXPECT_EQ(launchctl({"disable", "system/com.example.daemon"}),
              (RunResult{1, "Složka " + folder.string() + " není bezpečná pro záznam služeb.\n"}));
    EXPECT_FALSE(fs::exists(systemOverridesFile(m_root.string())));
}

TEST_F(LaunchctlStandIn, TheRunnerReachesItAtLaunchctlsPath) {
    if (fs::exists(std::string(kLaunchctl))) GTEST_SKIP() << "this system has a launchctl of its own";
    std::vector<std::string> passed;
    const ProcessRunner runner = withLaunchctlStandIn(
        [&passed](const std::string& executable, const std::vector<std::string>&) {
            passed.push_back(executable);
            return RunResult{0, "inner"};
        },
        m_places);
    EXPECT_EQ(runner(std::string(kLaunchctl), {"print-disabled", guiDomain()}),
              (RunResult{0, "disabled services = {\n}\n"}));
    EXPECT_EQ(runner("/bin/echo", {"x"}), (RunResult{0, "inner"}));
    EXPECT_EQ(passed, std::vector<std::string>{"/bin/echo"}) << "only other programs reach the inner runner";
}

TEST_F(LaunchctlStandIn, WithoutAHomeThereIsNoGuiDomain) {
    const LaunchdPlaces helper{{}, m_root.string()};
    EXPECT_EQ(launchctlStandIn(helper, {"print-disabled", guiDomain()}).status, 113);
    EXPECT_EQ(launchctlStandIn(helper, {"list"}), (RunResult{0, "PID\tStatus\tLabel\n"}));
}

} // namespace
} // namespace velmora
