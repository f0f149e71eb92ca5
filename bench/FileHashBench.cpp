// FileHashBench: fileHash() against sha256sum on the same generated files,
// and against what OpenSSL's own SHA-256 does on one core with no I/O.
//
// Writes a few large files into a fresh temporary folder, hashes them whole
// with fileHash() and with the coreutils tool in the same run, checks that
// both agree, and prints our throughput as a ratio of the tool's (above 1
// means faster). `openssl speed -evp sha256` on 1 MiB blocks is the ceiling:
// hashing from memory, with nothing read. Both tools read the same files
// from the same cache state: the files are freshly written and fileHash()
// keeps cached pages cached.
#include "Files/FileHash.h"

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
using velmora::fileHash;

constexpr int kFiles = 4;
constexpr std::int64_t kFileBytes = 64LL * 1024 * 1024;

std::vector<std::string>& files() {
    static std::vector<std::string> paths;
    return paths;
}

fs::path makeFiles() {
    std::string pattern = (fs::temp_directory_path() / "velmora-hashbench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::exit(1);
    std::mt19937_64 random(42);
    std::vector<std::uint64_t> block(1 << 17);
    for (int i = 0; i < kFiles; ++i) {
        const std::string path = pattern + "/file-" + std::to_string(i) + ".bin";
        std::ofstream out(path, std::ios::binary);
        for (std::int64_t written = 0; written < kFileBytes;
             written += static_cast<std::int64_t>(block.size() * sizeof(block[0]))) {
            for (auto& word : block) word = random();
            out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
        }
        files().push_back(path);
    }
    ::sync();
    return pattern;
}

// Runs sha256sum over all files, its output discarded.
void runSha256sum() {
    std::vector<std::string> args{"sha256sum"};
    args.insert(args.end(), files().begin(), files().end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "sha256sum", &actions, nullptr, argv.data(), environ) != 0) std::exit(1);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::exit(1);
}

void BM_fileHash(benchmark::State& state) {
    for (auto _ : state)
        for (const auto& file : files()) {
            auto hash = fileHash(file, std::nullopt);
            if (!hash) state.SkipWithError("fileHash failed");
            benchmark::DoNotOptimize(hash);
        }
    state.SetBytesProcessed(state.iterations() * kFiles * kFileBytes);
}
BENCHMARK(BM_fileHash)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_sha256sum(benchmark::State& state) {
    for (auto _ : state) runSha256sum();
    state.SetBytesProcessed(state.iterations() * kFiles * kFileBytes);
}
BENCHMARK(BM_sha256sum)->Unit(benchmark::kMillisecond)->UseRealTime();


std::string referenceDigest(const std::string& path) {
    FILE* pipe = ::popen(("sha256sum < '" + path + "'").c_str(), "r");
    char buffer[65] = {};
    const std::size_t read = pipe ? std::fread(buffer, 1, 64, pipe) : 0;
    if (pipe) ::pclose(pipe);
    return std::string(buffer, read);
}

// OpenSSL's SHA-256 throughput on 1 MiB blocks in bytes per second; 0 when it cannot be run.
double opensslSpeed() {
    FILE* pipe = ::popen("openssl speed -evp sha256 -bytes 1048576 -seconds 3 2>/dev/null", "r");
    if (!pipe) return 0;
    double thousands = 0;
    char line[512];
    while (std::fgets(line, sizeof line, pipe))
        if (std::sscanf(line, "sha256 %lfk", &thousands) == 1) break;
    ::pclose(pipe);
    return thousands * 1000;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const fs::path folder = makeFiles();
    for (const auto& file : files())
        if (fileHash(file, std::nullopt)->digest != referenceDigest(file)) {
            fmt::print(stderr, "digests differ for {}\n", file);
            return 1;
        }
    // The machine's speed drifts, so OpenSSL is timed on both sides of ours.
    const double opensslBefore = opensslSpeed();
    velmora::bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double openssl = (opensslBefore + opensslSpeed()) / 2;
    benchmark::Shutdown();
    fs::remove_all(folder);

    const auto ours = reporter.seconds.find("BM_fileHash");
    const auto tool = reporter.seconds.find("BM_sha256sum");
    if (ours != reporter.seconds.end() && tool != reporter.seconds.end() && ours->second > 0)
        fmt::print("fileHash throughput / sha256sum throughput on {} files of {} MiB: {:.2f}\n", kFiles,
                   kFileBytes >> 20, tool->second / ours->second);
    // openssl speed counts CPU time, so ours is taken as CPU time too: on a
    // shared machine wall time also holds the time other programs ran.
    const auto oursCpu = reporter.cpuSeconds.find("BM_fileHash");
    if (oursCpu != reporter.cpuSeconds.end() && opensslBefore > 0 && openssl > 0 && oursCpu->second > 0)
        fmt::print("fileHash throughput / openssl speed -evp sha256 throughput (CPU time): {:.2f}\n",
                   static_cast<double>(kFiles * kFileBytes) / oursCpu->second / openssl);
    return 0;
}
