// LaunchctlBench: what our launchctl's `list` costs as a home's agents grow.
//
// BM_list/N answers `list` over a throw-away home of N user agents, two of
// which run (/bin/sleep, started by our own bootstrap and ended by bootout
// afterwards), while every process of the machine is there to be looked at.
// Its time should grow with N + processes, not N × processes: compare the
// per-agent times of the rows, or read the fitted complexity. The counters
// say how many jobs the answer listed (2) and how many processes there were.
#include "Platform/LaunchctlStandIn.h"
#include "Platform/ProcessTable.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using velmora::LaunchdPlaces;
using velmora::launchctlStandIn;

std::string agentPlist(const std::string& label, const std::vector<std::string>& arguments, bool runsAtLoad) {
    std::string array;
    for (const std::string& argument : arguments) array += "<string>" + argument + "</string>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Label</key><string>" + label +
           "</string><key>ProgramArguments</key><array>" + array + "</array>" +
           (runsAtLoad ? "<key>RunAtLoad</key><true/>" : "") + "</dict></plist>\n";
}

class AgentHome {
public:
    explicit AgentHome(std::int64_t agents) {
        std::string pattern = (fs::temp_directory_path() / "velmora-launchctl-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
        m_root = pattern;
        const fs::path folder = m_root / "home/Library/LaunchAgents";
        fs::create_directories(folder);
        m_places = {(m_root / "home").string(), m_root.string()};
        for (std::int64_t i = 0; i < agents; ++i) {
            const std::string label = "com.example.agent" + std::to_string(i);
            const bool runs = i < 2;
            std::ofstream(folder / (label + ".plist"))
                << agentPlist(label, runs ? std::vector<std::string>{"/bin/sleep", "600"}
                                          : std::vector<std::string>{"/bin/true"},
                              runs);
            if (runs) {
                if (launchctlStandIn(m_places, {"bootstrap", domain(), (folder / (label + ".plist")).string()}).status != 0)
                    throw std::runtime_error("bootstrap of " + label);
                m_running.push_back(label);
            }
        }
    }
    ~AgentHome() {
        for (const std::string& label : m_running) (void)launchctlStandIn(m_places, {"bootout", domain() + "/" + label});
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
    AgentHome(const AgentHome&) = delete;
    AgentHome& operator=(const AgentHome&) = delete;

    [[nodiscard]] const LaunchdPlaces& places() const { return m_places; }

private:
    static std::string domain() { return "gui/" + std::to_string(::getuid()); }

    fs::path m_root;
    LaunchdPlaces m_places;
    std::vector<std::string> m_running;
};

void BM_list(benchmark::State& state) {
    const AgentHome home(state.range(0));
    std::size_t lines = 0;
    for (auto _ : state) {
        const velmora::RunResult listed = launchctlStandIn(home.places(), {"list"});
        lines = static_cast<std::size_t>(std::count(listed.output.begin(), listed.output.end(), '\n'));
        benchmark::DoNotOptimize(listed);
    }
    state.SetComplexityN(state.range(0));
    state.counters["listed"] = static_cast<double>(lines - 1);
    state.counters["processes"] = static_cast<double>(velmora::processIds().size());
}
BENCHMARK(BM_list)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

BENCHMARK_MAIN();
