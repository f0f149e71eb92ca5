// ScannersBench: the storage scan against du, the duplicate search against
// hashing every file with sha256sum, on one generated tree in one run.
//
// The tree holds many small files, groups of identical larger files, pairs
// of equal length that differ only in their last byte (so the whole content
// must be read to tell them apart) and hard links. Before timing, both
// answers are checked: the storage total of the root must equal du's, and
// the duplicate search must find exactly the planted groups. Each ratio is
// the tool's time over ours (above 1 means we are faster). The baseline for
// duplicates is the naive one, every file hashed whole, because it is what
// the coreutils offer; the search's own saving is what the ratio shows.
#include "Scanners/DuplicateScanner.h"
#include "Scanners/StorageScanner.h"

#include "RecordingReporter.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace velmora;

constexpr int kFolders = 100;
constexpr int kSubfolders = 5;
constexpr int kSmallFilesEach = 20;
constexpr int kGroups = 200;
constexpr int kCopies = 3;
constexpr int kNearPairs = 100;
constexpr int kHardLinks = 200;

struct Tree {
    std::string root;
    std::int64_t plantedExtraBytes = 0;
    std::vector<std::string> folders;
};

Tree& tree() {
    static Tree instance;
    return instance;
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::string randomContent(std::mt19937_64& random, std::size_t size) {
    std::string content(size, '\0');
    for (char& c : content) c = static_cast<char>(random());
    return content;
}

void makeTree() {
    std::string pattern = (fs::temp_directory_path() / "velmora-scanbench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::exit(1);
    Tree& t = tree();
    t.root = pattern;
    std::mt19937_64 random(7);
    std::vector<std::string> smallFiles;
    for (int d = 0; d < kFolders; ++d)
        for (int s = 0; s < kSubfolders; ++s) {
            const std::string folder = fmt::format("{}/d{:03}/s{}", t.root, d, s);
            fs::create_directories(folder);
            t.folders.push_back(folder);
            for (int f = 0; f < kSmallFilesEach; ++f) {
                const std::string path = fmt::format("{}/small-{}.dat", folder, f);
                writeFile(path, randomContent(random, 1 + random() % 16384));
                smallFiles.push_back(path);
            }
        }
    const auto anyFolder = [&] { return t.folders[random() % t.folders.size()]; };
    for (int g = 0; g < kGroups; ++g) {
        const std::string content = randomContent(random, 65536 + random() % (448 * 1024));
        for (int c = 0; c < kCopies; ++c) writeFile(fmt::format("{}/copy-{}-{}.bin", anyFolder(), g, c), content);
        t.plantedExtraBytes += static_cast<std::int64_t>(content.size()) * (kCopies - 1);
    }
    for (int p = 0; p < kNearPairs; ++p) {
        std::string content = randomContent(random, 65536 + random() % (448 * 1024));
        writeFile(fmt::format("{}/near-{}-a.bin", anyFolder(), p), content);
        content.back() = static_cast<char>(content.back() ^ 1);
        writeFile(fmt::format("{}/near-{}-b.bin", anyFolder(), p), content);
    }
    for (int l = 0; l < kHardLinks; ++l)
        fs::create_hard_link(smallFiles[random() % smallFiles.size()], fmt::format("{}/link-{}.dat", anyFolder(), l));
    ::sync();
}

// Runs argv with its output into `output` (or discarded) and answers whether it exited with 0.
bool run(std::vector<std::string> args, std::string* output = nullptr) {
    int pipeFds[2] = {-1, -1};
    if (output && ::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output)
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (output) {
        ::close(pipeFds[1]);
        char buffer[4096];
        for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) output->append(buffer, static_cast<std::size_t>(n));
        ::close(pipeFds[0]);
    }
    if (spawned != 0) return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool noCloud(const std::string&, std::uint32_t) { return false; }
bool notCancelled() { return false; }

StorageMap storageScan() { return StorageScanner::scan({tree().root}, notCancelled, noCloud); }

DuplicateReport duplicateScan() {
    return DuplicateScanner::scan({tree().root}, "/nonexistent-home", 1, notCancelled, noCloud, [](int, int) {});
}

void BM_storageScan(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(storageScan());
}
BENCHMARK(BM_storageScan)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_du(benchmark::State& state) {
    for (auto _ : state)
        if (!run({"du", "-s", "-x", "-B1", tree().root})) state.SkipWithError("du failed");
}
BENCHMARK(BM_du)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_duplicateScan(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(duplicateScan());
}
BENCHMARK(BM_duplicateScan)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_sha256sumEveryFile(benchmark::State& state) {
    for (auto _ : state)
        if (!run({"sh", "-c", R"(find "$1" -type f -print0 | xargs -0 sha256sum)", "sh", tree().root}))
            state.SkipWithError("find | sha256sum failed");
}
BENCHMARK(BM_sha256sumEveryFile)->Unit(benchmark::kMillisecond)->UseRealTime();


bool answersAgree() {
    std::string du;
    if (!run({"du", "-s", "-x", "-B1", tree().root}, &du)) return false;
    const std::int64_t ours = storageScan().totals.at(tree().root);
    if (std::stoll(du) != ours) {
        fmt::print(stderr, "storage total {} differs from du's {}\n", ours, du);
        return false;
    }
    const DuplicateReport report = duplicateScan();
    if (report.groups.size() != kGroups || report.extraBytes() != tree().plantedExtraBytes) {
        fmt::print(stderr, "found {} groups saving {} bytes; planted {} saving {}\n", report.groups.size(),
                   report.extraBytes(), kGroups, tree().plantedExtraBytes);
        return false;
    }
    return true;
}

void printRatio(const bench::RecordingReporter& reporter, const char* ours, const char* tool, const char* label) {
    const auto o = reporter.seconds.find(ours);
    const auto t = reporter.seconds.find(tool);
    if (o != reporter.seconds.end() && t != reporter.seconds.end() && o->second > 0)
        fmt::print("{}: {:.2f}\n", label, t->second / o->second);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    makeTree();
    if (!answersAgree()) {
        fs::remove_all(tree().root);
        return 1;
    }
    bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    fs::remove_all(tree().root);

    const int files = kFolders * kSubfolders * kSmallFilesEach + kGroups * kCopies + kNearPairs * 2 + kHardLinks;
    fmt::print("tree: {} folders, {} entries, {} planted duplicate groups\n", tree().folders.size(), files, kGroups);
    printRatio(reporter, "BM_storageScan", "BM_du", "storage scan speed / du -s speed");
    printRatio(reporter, "BM_duplicateScan", "BM_sha256sumEveryFile",
               "duplicate search speed / sha256sum-of-every-file speed");
    return 0;
}
