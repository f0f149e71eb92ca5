// StorageRescanBench: the app's memory after its first storage scan and
// after each "Prozkoumat znovu", on a home of generated files.
//
//   StorageRescans   the Model scans its home as the storage page's button
//                    does, VELMORA_BENCH_RESCANS times (10 unless set); after
//                    each scan the process's footprint (private dirty pages
//                    and swapped ones, as the monitor page counts a process)
//                    is read. firstMiB is the footprint after the first scan,
//                    lastMiB after the last, mostMiB the largest after any;
//                    the ratios are over the first.
//
// The home holds VELMORA_BENCH_FILES small files (100,000 unless set) in
// folders of 20 below folders of 5, as ScannersBench's tree; the storage
// roots are the home and an applications folder that does not exist.
#include "Model/Model.h"
#include "QuietWorkspace.h"
#include "Platform/ProcessDetails.h"

#include <QApplication>
#include <QTest>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace velmora;

int setting(const char* name, int fallback) {
    const char* given = std::getenv(name);
    return given && *given ? std::max(std::atoi(given), 1) : fallback;
}

std::string makeHome() {
    std::string pattern = (fs::temp_directory_path() / "velmora-rescanbench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::exit(1);
    const int folders = std::max(setting("VELMORA_BENCH_FILES", 100'000) / 100, 1);
    for (int d = 0; d < folders; ++d)
        for (int s = 0; s < 5; ++s) {
            const std::string folder = fmt::format("{}/Documents/d{:04}/s{}", pattern, d, s);
            fs::create_directories(folder);
            for (int f = 0; f < 20; ++f) std::ofstream(fmt::format("{}/small-{}.dat", folder, f)) << f;
        }
    return pattern;
}

double footprintMiB() {
    return static_cast<double>(processFootprint(static_cast<std::int32_t>(::getpid())).value_or(0)) / (1024.0 * 1024.0);
}

// One press of the page's scan button, waited for to its end.
bool scanOnce(Model& model) {
    QCoro::Task<> scan = model.scanStorage();
    return QTest::qWaitFor([&] { return !model.storageBusy(); }, 10 * 60 * 1000) && model.storage().has_value();
}

struct Footprints {
    double first = 0;
    double last = 0;
    double most = 0;
};
Footprints g_footprints;

void StorageRescans(benchmark::State& state) {
    const std::string home = makeHome();
    const int scans = setting("VELMORA_BENCH_RESCANS", 10);
    for (auto _ : state) {
        Model model(nullptr, quietFacilities(home));
        std::vector<double> footprints;
        for (int scan = 0; scan < scans; ++scan) {
            if (!scanOnce(model)) {
                state.SkipWithError("the storage scan did not finish");
                break;
            }
            footprints.push_back(footprintMiB());
        }
        if (footprints.empty()) break;
        g_footprints = {footprints.front(), footprints.back(), *std::ranges::max_element(footprints)};
        state.counters["firstMiB"] = g_footprints.first;
        state.counters["lastMiB"] = g_footprints.last;
        state.counters["mostMiB"] = g_footprints.most;
        state.counters["lastOverFirst"] = g_footprints.last / g_footprints.first;
        state.counters["mostOverFirst"] = g_footprints.most / g_footprints.first;
    }
    fs::remove_all(home);
}
BENCHMARK(StorageRescans)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fmt::print("app footprint after the first storage scan: {:.1f} MiB, after the last of {}: {:.1f} MiB ({:.2f}x), "
               "most after any: {:.1f} MiB ({:.2f}x)\n",
               g_footprints.first, setting("VELMORA_BENCH_RESCANS", 10), g_footprints.last,
               g_footprints.last / std::max(g_footprints.first, 1e-9), g_footprints.most,
               g_footprints.most / std::max(g_footprints.first, 1e-9));
    return 0;
}
