// SafetyCoreBench: the engine's cost for many separate findings, from the
// plan to the permanent deletion.
//
// Each run builds a fresh self-test sandbox holding N small files spread
// over cache folders of 500 files each (a crash-report folder, a browser
// cache, a package cache are such lists) and times one of the engine's
// steps on all of them: prepare() of one request per file, execute() of
// that plan into the quarantine, and purge() of the list of finished
// operations, as "Smazat vše trvale…" in History does; and, for N small
// entries of the sandbox's Trash folder, prepareEmptyTrash() and
// emptyTrash() of its plan, as "Smazat trvale" does. Building the files,
// the plan and the earlier steps is not timed, and what they wrote is
// synced to disk before the timed step (syncfs), as a user's files, stored
// items and Trash have long been on disk when the step runs. The sandbox lies in the
// temporary folder, so TMPDIR chooses the file system: every journal record
// is synced to disk when it is written, and a disk's sync sets a floor under
// set-aside and purge that tmpfs does not have. The sandbox refuses a
// temporary folder in a protected place (/dev/shm lies under /dev); a tmpfs
// of its own, in a private mount namespace, serves:
//
//   build/release/bench/SafetyCoreBench --benchmark_filter='/1000/'
//   unshare -m sh -c 'mount -t tmpfs tmpfs /tmp/t && TMPDIR=/tmp/t build/release/bench/SafetyCoreBench'
//
// bench/safety-core-compare.sh runs builds of it side by side, on such a
// tmpfs, on the disk and on a file system image, in interleaved rounds, and
// prints the medians.
// The engine spreads each chunk's moves, deletions and measurements over up
// to four threads, so the number of cores counts: `taskset -c 0,1` shows a
// machine of two.
#include "Safety/Fixture.h"
#include "Safety/SafetyCore.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace velmora;

constexpr int kFilesPerFolder = 500;

// N files of a few bytes each under Library/Caches; the requests that name them.
std::vector<CleanupRequest> makeFindings(Fixture& fixture, int count) {
    std::vector<CleanupRequest> requests;
    requests.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::string folder = fixture.path("Library/Caches/com.bench." + std::to_string(i / kFilesPerFolder));
        if (i % kFilesPerFolder == 0) std::filesystem::create_directories(folder);
        const std::string path = folder + "/item-" + std::to_string(i) + ".cache";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 || ::write(fd, "cache", 5) != 5) std::abort();
        ::close(fd);
        requests.push_back(CleanupRequest{path, "Mezipaměť", Destination::quarantine, std::nullopt});
    }
    return requests;
}

// N files of a few bytes each straight in the sandbox's Trash folder.
void makeTrashEntries(const Fixture& fixture, int count) {
    std::filesystem::create_directories(fixture.trash());
    for (int i = 0; i < count; ++i) {
        const std::string path = fixture.trash() + "/entry-" + std::to_string(i) + ".txt";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 || ::write(fd, "trash", 5) != 5) std::abort();
        ::close(fd);
    }
}

// Everything the untimed setup wrote reaches the disk before the step is
// timed, so the step does not pay for flushing it.
void settle(const Fixture& fixture) {
    const int fd = ::open(fixture.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::syncfs(fd) != 0) std::abort();
    ::close(fd);
}

void reportItems(benchmark::State& state) {
    state.counters["items/s"] =
        benchmark::Counter(static_cast<double>(state.range(0)) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

void BM_Plan(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<Fixture> fixture(std::in_place);
        const std::vector<CleanupRequest> requests = makeFindings(*fixture, static_cast<int>(state.range(0)));
        auto engine = fixture->core(Mode::live);
        settle(*fixture);
        state.ResumeTiming();

        const CleanupPlan plan = engine->prepare(requests);

        state.PauseTiming();
        if (plan.items.size() != requests.size()) state.SkipWithError("the plan lost findings");
        engine.reset();
        fixture.reset();
        state.ResumeTiming();
    }
    reportItems(state);
}

void BM_SetAside(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<Fixture> fixture(std::in_place);
        auto engine = fixture->core(Mode::live);
        const CleanupPlan plan = engine->prepare(makeFindings(*fixture, static_cast<int>(state.range(0))));
        settle(*fixture);
        state.ResumeTiming();

        const std::vector<ItemResult> results = engine->execute(plan, false);

        state.PauseTiming();
        for (const ItemResult& result : results)
            if (result.error) state.SkipWithError("an item was not set aside");
        engine.reset();
        fixture.reset();
        state.ResumeTiming();
    }
    reportItems(state);
}

void BM_Purge(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<Fixture> fixture(std::in_place);
        auto engine = fixture->core(Mode::live);
        const CleanupPlan plan = engine->prepare(makeFindings(*fixture, static_cast<int>(state.range(0))));
        std::vector<Uuid> ids;
        for (const ItemResult& result : engine->execute(plan, false)) ids.push_back(result.id);
        settle(*fixture);
        state.ResumeTiming();

        const int failures = engine->purge(ids);

        state.PauseTiming();
        if (failures != 0) state.SkipWithError("some items were not purged");
        engine.reset();
        fixture.reset();
        state.ResumeTiming();
    }
    reportItems(state);
}

void BM_PlanEmptyTrash(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<Fixture> fixture(std::in_place);
        makeTrashEntries(*fixture, static_cast<int>(state.range(0)));
        auto engine = fixture->core(Mode::live);
        settle(*fixture);
        state.ResumeTiming();

        const TrashPlan plan = engine->prepareEmptyTrash();

        state.PauseTiming();
        if (plan.items.size() != static_cast<std::size_t>(state.range(0))) state.SkipWithError("the plan lost entries");
        engine.reset();
        fixture.reset();
        state.ResumeTiming();
    }
    reportItems(state);
}

void BM_EmptyTrash(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<Fixture> fixture(std::in_place);
        makeTrashEntries(*fixture, static_cast<int>(state.range(0)));
        auto engine = fixture->core(Mode::live);
        const TrashPlan plan = engine->prepareEmptyTrash();
        settle(*fixture);
        state.ResumeTiming();

        const std::vector<ItemResult> results = engine->emptyTrash(plan);

        state.PauseTiming();
        if (results.size() != static_cast<std::size_t>(state.range(0))) state.SkipWithError("the plan lost entries");
        for (const ItemResult& result : results)
            if (result.error) state.SkipWithError("an entry was not deleted");
        engine.reset();
        fixture.reset();
        state.ResumeTiming();
    }
    reportItems(state);
}

// One iteration per run: a run at 50,000 files builds the sandbox anew and takes seconds.
BENCHMARK(BM_Plan)->Arg(1'000)->Arg(10'000)->Arg(50'000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetAside)->Arg(1'000)->Arg(10'000)->Arg(50'000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Purge)->Arg(1'000)->Arg(10'000)->Arg(50'000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanEmptyTrash)->Arg(1'000)->Arg(10'000)->Arg(50'000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyTrash)->Arg(1'000)->Arg(10'000)->Arg(50'000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
