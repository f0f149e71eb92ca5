// OperationLogBench: reading the journal's current records, as History does
// when it opens, after each restore and after "Smazat vše trvale…".
//
// The journal holds N operations written as the engine writes a set-aside
// into the quarantine and then a purge of it, in chunks of 500 items: their
// intents, their outcomes, the purge's began records, the purged ones; four
// lines an item. It is built once per size and not timed. It lies in the
// temporary folder, so TMPDIR chooses the file system (/dev/shm is a tmpfs).
// "peak MiB" is the process's peak resident size (ru_maxrss) after the runs
// and "start MiB" the same before the first reading, so run one size at a
// time:
//
//   taskset -c 6-7 build/release/bench/OperationLogBench --benchmark_filter=/50000
//   TMPDIR=/dev/shm taskset -c 6-7 build/release/bench/OperationLogBench --benchmark_filter=/50000
#include "PeakMemory.h"
#include "Safety/JournalTexts.h"
#include "Safety/OperationLog.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace velmora;
using bench::peakRssMiB;

constexpr std::size_t kChunk = 500;

void writeJournal(OperationLog& log, std::size_t count) {
    const std::string home = "/home/bench";
    const Date start = Date{std::chrono::sys_days{std::chrono::year{2025} / 3 / 1}};
    for (std::size_t first = 0; first < count; first += kChunk) {
        std::vector<LogRecord> intents;
        for (std::size_t i = first; i < std::min(first + kChunk, count); ++i) {
            const Uuid id = Uuid::random();
            const std::string name = "item-" + std::to_string(i) + ".cache";
            intents.push_back(LogRecord{id,
                                        start + std::chrono::seconds(i),
                                        Phase::intent,
                                        Destination::quarantine,
                                        home + "/Library/Caches/com.bench." + std::to_string(i / kChunk) + "/" + name,
                                        home + "/.local/share/Sorvanto/Quarantine/" + id.text() + "/" + name,
                                        FileIdentity{2049, static_cast<std::uint64_t>(1'000'000 + i)},
                                        5,
                                        "Mezipaměť",
                                        std::nullopt,
                                        std::nullopt,
                                        std::nullopt});
        }
        std::vector<LogRecord> done = intents;
        for (LogRecord& record : done) {
            record.phase = Phase::done;
            record.born = record.date;
        }
        std::vector<LogRecord> began = done;
        for (LogRecord& record : began) {
            record.date += std::chrono::hours(24);
            record.message = std::string(journal::kPurgeBegan);
        }
        std::vector<LogRecord> purged = began;
        for (LogRecord& record : purged) {
            record.phase = Phase::purged;
            record.message.reset();
        }
        for (const auto* records : {&intents, &done, &began, &purged}) log.append(*records);
    }
}

void BM_CurrentRecords(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("OperationLogBench-" + Uuid::random().text());
    {
        OperationLog log((folder / "operations.jsonl").string());
        writeJournal(log, count);
        state.counters["journal MiB"] = static_cast<double>(std::filesystem::file_size(log.path())) / (1024.0 * 1024.0);
        // Later calls of this function start from the peak of the earlier ones.
        static const double startMiB = peakRssMiB();
        state.counters["start MiB"] = startMiB;
        for (auto _ : state) {
            const std::vector<LogRecord> current = log.current();
            if (current.size() != count || current.front().phase != Phase::purged)
                state.SkipWithError("the journal did not read back");
            benchmark::DoNotOptimize(current.data());
        }
    }
    std::filesystem::remove_all(folder);
    state.counters["peak MiB"] = peakRssMiB();
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(4 * count) * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}

BENCHMARK(BM_CurrentRecords)->Arg(1'000)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
