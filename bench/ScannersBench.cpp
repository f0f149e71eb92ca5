// ScannersBench: the storage scan against du, the duplicate search against
// hashing every file with sha256sum, on one generated tree in one run.
//
// The tree holds 100,000 small files in 5,000 folders (VELMORA_BENCH_FILES
// asks for another count, in steps of 100), groups of identical
// files above and below the first hash stage's 64 KiB, pairs
// of equal length that differ only in their last byte (so the whole content
// must be read to tell them apart) and hard links. Before timing, both
// answers are checked: the storage total of the root must equal du's, and
// the duplicate search must find every planted group (and besides them only
// small files that happen to be equal) and as many groups as there are sets
// of files with equal content when every file is hashed whole. Each ratio is
// our time over the tool's (below 1 means we are faster). The baseline for
// duplicates is the naive one, every file hashed whole, because it is what
// the coreutils offer.
// Fingerprints of both answers are printed, so two builds run on one tree
// kept through VELMORA_BENCH_TREE can be shown to answer alike.
//
// Memory of the storage scan: the bytes the allocator holds for the map
// once it is built (mallinfo2 before and after, over the map's items), and
// the peak resident size of a process that only scans the tree (this
// program run again with --storage-scan-once), beside the peak of `du -s`
// on the same tree, as GNU time measures each (0 where it is missing).
// `ScannersBench --storage-scan-once TREE` and `--tree-walk-once TREE` also
// serve to time a whole run beside `du -s -x -B1 TREE` from outside.
#include "Scanners/DuplicateScanner.h"
#include "Scanners/StorageScanner.h"
#include "Platform/MemoryTrim.h"

#include "RecordingReporter.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace velmora;

// A home-like tree: folders of 5 subfolders, 20 small files in each,
// 100,000 small files beside the planted groups unless VELMORA_BENCH_FILES
// says how many.
int folderCount() {
    static const int count = [] {
        const char* given = std::getenv("VELMORA_BENCH_FILES");
        const int files = given && *given ? std::atoi(given) : 100'000;
        return std::max(files / 100, 1);
    }();
    return count;
}
constexpr int kSubfolders = 5;
constexpr int kSmallFilesEach = 20;
constexpr std::size_t kSmallFileBytes = 4096;
constexpr int kGroups = 200;
constexpr int kSmallGroups = 200;
constexpr int kCopies = 3;
constexpr int kNearPairs = 100;
constexpr int kHardLinks = 200;

struct Tree {
    std::string root;
    bool kept = false;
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

// Builds the tree under VELMORA_BENCH_TREE when that is set, and keeps it, so
// two builds can be measured on the very same files; when that folder
// already exists only the planted sizes are worked out again (the content
// comes from a fixed seed). Without the variable a fresh temporary tree is
// made and removed afterwards.
void makeTree() {
    Tree& t = tree();
    bool write = true;
    if (const char* given = std::getenv("VELMORA_BENCH_TREE"); given && *given) {
        t.root = given;
        t.kept = true;
        write = !fs::exists(t.root);
    } else {
        std::string pattern = (fs::temp_directory_path() / "velmora-scanbench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::exit(1);
        t.root = pattern;
    }
    const auto put = [&](const std::string& path, const std::string& content) {
        if (write) writeFile(path, content);
    };
    std::mt19937_64 random(7);
    std::vector<std::string> smallFiles;
    for (int d = 0; d < folderCount(); ++d)
        for (int s = 0; s < kSubfolders; ++s) {
            const std::string folder = fmt::format("{}/d{:04}/s{}", t.root, d, s);
            if (write) fs::create_directories(folder);
            t.folders.push_back(folder);
            for (int f = 0; f < kSmallFilesEach; ++f) {
                const std::string path = fmt::format("{}/small-{}.dat", folder, f);
                put(path, randomContent(random, 1 + random() % kSmallFileBytes));
                smallFiles.push_back(path);
            }
        }
    const auto anyFolder = [&] { return t.folders[random() % t.folders.size()]; };
    for (int g = 0; g < kGroups; ++g) {
        const std::string content = randomContent(random, 65536 + random() % (448 * 1024));
        for (int c = 0; c < kCopies; ++c) put(fmt::format("{}/copy-{}-{}.bin", anyFolder(), g, c), content);
        t.plantedExtraBytes += static_cast<std::int64_t>(content.size()) * (kCopies - 1);
    }
    // Copies below the first stage's 64 KiB, above the small files' sizes.
    for (int g = 0; g < kSmallGroups; ++g) {
        const std::string content = randomContent(random, kSmallFileBytes + 1 + random() % (65535 - kSmallFileBytes));
        for (int c = 0; c < kCopies; ++c) put(fmt::format("{}/little-{}-{}.bin", anyFolder(), g, c), content);
        t.plantedExtraBytes += static_cast<std::int64_t>(content.size()) * (kCopies - 1);
    }
    for (int p = 0; p < kNearPairs; ++p) {
        std::string content = randomContent(random, 65536 + random() % (448 * 1024));
        put(fmt::format("{}/near-{}-a.bin", anyFolder(), p), content);
        content.back() = static_cast<char>(content.back() ^ 1);
        put(fmt::format("{}/near-{}-b.bin", anyFolder(), p), content);
    }
    for (int l = 0; l < kHardLinks; ++l) {
        const std::string& target = smallFiles[random() % smallFiles.size()];
        const std::string link = fmt::format("{}/link-{}.dat", anyFolder(), l);
        if (write) fs::create_hard_link(target, link);
    }
    ::sync();
}

double seconds(timeval time) { return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6; }

// Runs argv with its output into `output` (or discarded) and answers whether
// it exited with 0; adds the CPU time it used, user and system, to `cpuSeconds`.
bool run(std::vector<std::string> args, std::string* output = nullptr, double* cpuSeconds = nullptr) {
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
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    if (cpuSeconds) *cpuSeconds += seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The CPU time, user and system, this thread has used so far.
double threadCpuSeconds() {
    struct rusage usage {};
    ::getrusage(RUSAGE_THREAD, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// CPU time per iteration beside the wall time: the machine is shared, and
// time spent waiting for a processor is no one's cost. The outside tools run
// as child processes, whose time only their parent's wait can tell.
void reportCpu(benchmark::State& state, double cpuSeconds) {
    state.counters["cpu_s"] = benchmark::Counter(cpuSeconds, benchmark::Counter::kAvgIterations);
}

bool noCloud(const std::string&, std::uint32_t) { return false; }
bool notCancelled() { return false; }

StorageMap storageScan() { return StorageScanner::scan({tree().root}, notCancelled, noCloud); }

DuplicateReport duplicateScan() {
    return DuplicateScanner::scan({tree().root}, "/nonexistent-home", 1, notCancelled, noCloud, [](int, int) {});
}

void BM_storageScan(benchmark::State& state) {
    const double cpuBefore = threadCpuSeconds();
    for (auto _ : state) benchmark::DoNotOptimize(storageScan());
    reportCpu(state, threadCpuSeconds() - cpuBefore);
}
BENCHMARK(BM_storageScan)->Unit(benchmark::kMillisecond)->UseRealTime();

// The scan as the app meets it: the previous map's pages went back to the
// system (the app trims after dropping a map), so every page of the new map
// is fresh and costs a page fault. BM_storageScan may instead reuse the
// pages its previous iteration freed, or not, as the allocator happens to
// have kept them: its figure jumps between runs by what those faults cost.
void BM_storageScanFreshPages(benchmark::State& state) {
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        returnFreeMemory();
        state.ResumeTiming();
        const double before = threadCpuSeconds();
        benchmark::DoNotOptimize(storageScan());
        cpu += threadCpuSeconds() - before;
    }
    reportCpu(state, cpu);
}
BENCHMARK(BM_storageScanFreshPages)->Unit(benchmark::kMillisecond)->UseRealTime();

// The walk alone, every entry visited and nothing kept: what the storage scan
// costs before it builds its map.
std::size_t walkedEntries(const std::string& root) {
    auto walk = TreeWalk::start(root);
    std::size_t entries = 0;
    while (walk && walk->next()) ++entries;
    return entries;
}

void BM_treeWalk(benchmark::State& state) {
    const double cpuBefore = threadCpuSeconds();
    for (auto _ : state) benchmark::DoNotOptimize(walkedEntries(tree().root));
    reportCpu(state, threadCpuSeconds() - cpuBefore);
}
BENCHMARK(BM_treeWalk)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_du(benchmark::State& state) {
    double cpu = 0;
    for (auto _ : state)
        if (!run({"du", "-s", "-x", "-B1", tree().root}, nullptr, &cpu)) state.SkipWithError("du failed");
    reportCpu(state, cpu);
}
BENCHMARK(BM_du)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_duplicateScan(benchmark::State& state) {
    const double cpuBefore = threadCpuSeconds();
    for (auto _ : state) benchmark::DoNotOptimize(duplicateScan());
    reportCpu(state, threadCpuSeconds() - cpuBefore);
}
BENCHMARK(BM_duplicateScan)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_sha256sumEveryFile(benchmark::State& state) {
    for (auto _ : state)
        if (!run({"sh", "-c", R"(find "$1" -type f -print0 | xargs -0 sha256sum)", "sh", tree().root}))
            state.SkipWithError("find | sha256sum failed");
}
BENCHMARK(BM_sha256sumEveryFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// Sets of files with equal content, counted apart from the search: every
// file hashed whole by sha256sum, the names of one file counted once.
std::optional<std::size_t> equalContentSets() {
    std::string listing;
    if (!run({"sh", "-c", R"(find "$1" -type f -print0 | xargs -0 sha256sum)", "sh", tree().root}, &listing))
        return std::nullopt;
    constexpr std::size_t kDigest = 64;
    std::map<std::string, std::set<std::pair<dev_t, ino_t>>> filesByDigest;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        if (line.size() <= kDigest + 2) continue;
        struct stat status {};
        if (::lstat(line.c_str() + kDigest + 2, &status) != 0) return std::nullopt;
        filesByDigest[line.substr(0, kDigest)].insert({status.st_dev, status.st_ino});
    }
    return static_cast<std::size_t>(
        std::ranges::count_if(filesByDigest, [](const auto& entry) { return entry.second.size() > 1; }));
}

// Every planted group, and besides them only small files that happen to be
// equal (a big tree holds many one-byte files), and as many groups as there
// are sets of equal content.
bool duplicatesAgree() {
    const DuplicateReport report = duplicateScan();
    std::size_t planted = 0;
    std::int64_t plantedExtraBytes = 0;
    for (const DuplicateGroup& group : report.groups) {
        const std::string name = fs::path(group.files.front().path).filename().string();
        if (name.starts_with("small-") || name.starts_with("link-")) continue;
        ++planted;
        plantedExtraBytes += group.extraBytes();
    }
    if (planted != kGroups + kSmallGroups || plantedExtraBytes != tree().plantedExtraBytes) {
        fmt::print(stderr, "found {} planted groups saving {} bytes; planted {} saving {}\n", planted,
                   plantedExtraBytes, kGroups + kSmallGroups, tree().plantedExtraBytes);
        return false;
    }
    const std::optional<std::size_t> sets = equalContentSets();
    if (sets != report.groups.size()) {
        fmt::print(stderr, "{} sets of equal content, the search found {} groups\n", sets.value_or(0),
                   report.groups.size());
        return false;
    }
    return true;
}

bool answersAgree() {
    std::string du;
    if (!run({"du", "-s", "-x", "-B1", tree().root}, &du)) return false;
    const std::int64_t ours = storageScan().total(tree().root).value_or(-1);
    if (std::stoll(du) != ours) {
        fmt::print(stderr, "storage total {} differs from du's {}\n", ours, du);
        return false;
    }
    return duplicatesAgree();
}

// FNV-1a over a fixed serialisation: equal answers give equal fingerprints,
// so two builds run on one kept tree show whether their results match.
struct Fingerprint {
    std::uint64_t value = 1469598103934665603ULL;
    void add(std::string_view text) {
        for (unsigned char c : text) value = (value ^ c) * 1099511628211ULL;
        value = (value ^ 0xFF) * 1099511628211ULL;  // a separator no text holds
    }
    void add(std::int64_t number) { add(std::to_string(number)); }
};

void addItem(Fingerprint& print, const StorageItem& item) {
    print.add(item.path);
    print.add(item.bytes);
    print.add(item.isFolder ? 1 : 0);
    print.add(static_cast<std::int64_t>(item.modified.time_since_epoch().count()));
}

// Lists by folder, then totals by folder, each in path order: a scan gives
// every listed folder a total and no other folder one.
std::uint64_t fingerprint(const StorageMap& map) {
    Fingerprint print;
    std::vector<std::string> folders = map.listedFolders();
    std::ranges::sort(folders);
    for (const std::string& path : folders) {
        print.add(path);
        for (const StorageItem& item : map.children(path)) addItem(print, item);
    }
    for (const std::string& path : folders) {
        print.add(path);
        print.add(map.total(path).value_or(-1));
    }
    for (const StorageItem& item : map.largest) addItem(print, item);
    print.add(map.skippedCloud);
    print.add(map.unreadable);
    return print.value;
}

std::uint64_t fingerprint(const DuplicateReport& report) {
    Fingerprint print;
    for (const DuplicateGroup& group : report.groups) {
        print.add(group.hash);
        print.add(group.bytes);
        for (const DuplicateFile& file : group.files) {
            print.add(file.path);
            print.add(static_cast<std::int64_t>(file.identity.inode));
            print.add(static_cast<std::int64_t>(file.modified.time_since_epoch().count()));
        }
    }
    for (int counter : {report.scanned, report.skippedCloud, report.skippedPackages, report.unreadable}) print.add(counter);
    return print.value;
}

void printRatio(const bench::RecordingReporter& reporter, const char* ours, const char* tool, const char* label) {
    const auto o = reporter.seconds.find(ours);
    const auto t = reporter.seconds.find(tool);
    if (o != reporter.seconds.end() && t != reporter.seconds.end() && o->second > 0)
        fmt::print("{}: {:.2f}\n", label, o->second / t->second);
}

void printCpuRatio(const bench::RecordingReporter& reporter, const char* ours, const char* tool, const char* label) {
    const auto o = reporter.counters.find({ours, "cpu_s"});
    const auto t = reporter.counters.find({tool, "cpu_s"});
    if (o != reporter.counters.end() && t != reporter.counters.end() && t->second > 0)
        fmt::print("{}: {:.2f} ({:.0f} ms / {:.0f} ms)\n", label, o->second / t->second, o->second * 1e3, t->second * 1e3);
}

// The bytes the allocator hands out now, from every arena and mapping.
std::size_t allocatedBytes() {
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The map's own cost: what stays allocated once it is built, over its items.
double mapBytesPerEntry(const std::string& root) {
    const std::size_t before = allocatedBytes();
    const StorageMap map = StorageScanner::scan({root}, notCancelled, noCloud);
    const std::size_t held = allocatedBytes() - before;
    return static_cast<double>(held) / static_cast<double>(std::max<std::size_t>(map.itemCount(), 1));
}

// The peak resident size of argv in KiB, as GNU time reports it; 0 when
// time or the program is missing or fails. wait4's own rusage cannot tell
// it: a child counts the size of the process it was spawned from, before
// its exec, into its peak, and time starts the program from its own small one.
long peakKiB(const std::vector<std::string>& args) {
    const std::string report = tree().root + ".peak";
    std::vector<std::string> timed{"/usr/bin/time", "-f", "%M", "-o", report};
    timed.insert(timed.end(), args.begin(), args.end());
    long peak = 0;
    if (run(timed)) std::ifstream(report) >> peak;
    fs::remove(report);
    return peak;
}

// The peak resident sizes of a process that only scans the tree and of du, each the median of `rounds` interleaved runs, in KiB.
struct Peaks {
    long scan = 0;
    long du = 0;
};

Peaks peakResidentSizes(const std::string& self, int rounds) {
    std::vector<long> scan, du;
    for (int round = 0; round < rounds; ++round) {
        scan.push_back(peakKiB({self, "--storage-scan-once", tree().root}));
        du.push_back(peakKiB({"du", "-s", "-x", "-B1", tree().root}));
    }
    const auto median = [](std::vector<long>& values) {
        std::ranges::sort(values);
        return values[values.size() / 2];
    };
    return {median(scan), median(du)};
}

} // namespace

int main(int argc, char** argv) {
    // The scan alone, in a process of its own, so its peak size is the scan's.
    if (argc == 3 && std::string_view(argv[1]) == "--storage-scan-once") {
        fmt::print("{:.1f} bytes per entry\n", mapBytesPerEntry(argv[2]));
        return 0;
    }
    // The walk alone in a process of its own: beside the scan once and du, it
    // tells what building the map adds to a whole run, its fresh pages included.
    if (argc == 3 && std::string_view(argv[1]) == "--tree-walk-once") {
        fmt::print("{} entries\n", walkedEntries(argv[2]));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    makeTree();
    const auto cleanUp = [] {
        if (!tree().kept) fs::remove_all(tree().root);
    };
    if (!answersAgree()) {
        cleanUp();
        return 1;
    }
    fmt::print("storage map fingerprint: {:016x}\nduplicate report fingerprint: {:016x}\n", fingerprint(storageScan()),
               fingerprint(duplicateScan()));
    const double bytesPerEntry = mapBytesPerEntry(tree().root);
    const Peaks peaks = peakResidentSizes(argv[0], 5);
    bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    cleanUp();

    const int files = folderCount() * kSubfolders * kSmallFilesEach + (kGroups + kSmallGroups) * kCopies + kNearPairs * 2 +
                      kHardLinks;
    fmt::print("tree: {} folders, {} files, {} planted duplicate groups\n", tree().folders.size(), files,
               kGroups + kSmallGroups);
    printRatio(reporter, "BM_storageScan", "BM_du", "storage scan time / du -s time");
    printRatio(reporter, "BM_storageScanFreshPages", "BM_du", "storage scan on fresh pages time / du -s time");
    printRatio(reporter, "BM_treeWalk", "BM_du", "tree walk alone time / du -s time");
    printCpuRatio(reporter, "BM_storageScan", "BM_du", "storage scan CPU time / du -s CPU time");
    printCpuRatio(reporter, "BM_treeWalk", "BM_du", "tree walk alone CPU time / du -s CPU time");
    fmt::print("storage map memory: {:.1f} bytes per entry\n", bytesPerEntry);
    fmt::print("peak resident size: storage scan {} KiB, du -s {} KiB\n", peaks.scan, peaks.du);
    printRatio(reporter, "BM_duplicateScan", "BM_sha256sumEveryFile",
               "duplicate search time / sha256sum-of-every-file time");
    return 0;
}
