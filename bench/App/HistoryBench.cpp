// HistoryBench: the history page over many set-aside items, the whole
// window driven offscreen over a sandbox home whose items the engine set
// aside for real.
//
//   HistoryLaunch/N     the window launched on "Historie" until the page
//                       lists all N rows (toListMs); stallMs is the longest
//                       the main thread left a 10 ms timer waiting (how long
//                       the window did not repaint), saidNothing 1 when the
//                       page said "V karanténě ani v koši nic odloženého
//                       není." at any tick before the list came
//   HistoryRestore/N    "Obnovit" on a row among N until "Obnoveno." is
//                       shown over the list one row shorter (the figure)
//   HistoryPurgeAll/N   "Smazat vše trvale…" and "Smazat vše" in its dialog
//                       until the report and the emptied page are shown
//                       (the figure, toDoneMs), beside enginePurgeMs, the
//                       engine's own purge() of the same list on a second
//                       sandbox; overEngine is their ratio. progressSteps
//                       counts the different texts the header showed while
//                       it ran, looked at every 10 ms (the count moving on
//                       screen); peakRssMiB is
//                       the process's peak (run one N alone for it), and
//                       setupRssMiB the peak before the button was pressed
//
// Each sandbox holds N files of a few bytes, every fourth sent to the
// Trash, the rest to the quarantine. The engine syncs every journal write,
// so a disk sets a floor of its own; a tmpfs in a private mount namespace
// keeps it out of the figures:
//
//   unshare -m sh -c 'mkdir -p /tmp/t && mount -t tmpfs tmpfs /tmp/t &&
//       TMPDIR=/tmp/t build/release/bench/HistoryBench'
#include "Controls/RowList.h"
#include "Model/Model.h"
#include "Pages/Safety/HistoryRows.h"
#include "Pages/Safety/HistoryView.h"
#include "MainThreadWatch.h"
#include "OffscreenMain.h"
#include "PeakMemory.h"
#include "QuietWorkspace.h"
#include "Safety/Fixture.h"
#include "Shell/Confirmations.h"
#include "Shell/MainWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>

namespace {

namespace fs = std::filesystem;
using namespace velmora;
using bench::Clock;
using bench::peakRssMiB;
using bench::runUntil;
using bench::seconds;
using bench::StallMeter;

// `count` small files in cache folders of 500, set aside by the sandbox's
// engine: every fourth to the Trash, the others to the quarantine.
void setAside(const Fixture& fixture, int count) {
    constexpr int kPerFolder = 500;
    std::vector<CleanupRequest> requests;
    requests.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::string folder = fixture.path(fmt::format("Library/Caches/cz.bench.{}", i / kPerFolder));
        if (i % kPerFolder == 0) fs::create_directories(folder);
        std::string path = fmt::format("{}/soubor{}.cache", folder, i);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 || ::write(fd, "cache", 5) != 5) std::abort();
        ::close(fd);
        requests.push_back({std::move(path), "Mezipaměť", i % 4 == 3 ? Destination::trash : Destination::quarantine,
                            std::nullopt});
    }
    const auto core = fixture.core(Mode::live);
    const CleanupPlan plan = core->prepare(requests);
    if (plan.items.size() != requests.size()) std::abort();
    (void)core->execute(plan, false);
}

int rows(const HistoryView* page) { return page ? page->list()->model()->rowCount() : -1; }

// A window over a sandbox of `count` set-aside items, launched on the history page.
struct HistoryWindow {
    explicit HistoryWindow(int count) : fixture(std::make_shared<Fixture>()) { setAside(*fixture, count); }

    // Shows the window and runs until the page lists `count` rows; the
    // meter looks at the page meanwhile.
    bool launch(int count, bool& saidNothing, double& stall, double& toList) {
        model.emplace(fixture, quietFacilities(fixture->home()));
        model->setSection(Section::history);
        window.emplace(*model);
        window->resize(1080, 700);
        StallMeter meter([&] {
            if (const HistoryView* shown = page(); shown && shown->emptyTextShown()) saidNothing = true;
        });
        const auto start = Clock::now();
        window->show();
        const bool listed = runUntil([&] { return rows(page()) == count && window->launchFinished(); });
        QApplication::processEvents();
        window->repaint();
        toList = seconds(Clock::now() - start);
        stall = meter.longest();
        return listed;
    }
    // The launch before the figure of an action: unmeasured, skipping the benchmark when it fails.
    bool launchForAction(benchmark::State& state, int count) {
        bool saidNothing = false;
        double stall = 0;
        double toList = 0;
        if (launch(count, saidNothing, stall, toList)) return true;
        state.SkipWithError("the list never showed every item");
        return false;
    }
    [[nodiscard]] HistoryView* page() const { return window->findChild<HistoryView*>(); }

    std::shared_ptr<Fixture> fixture;
    std::optional<Model> model;
    std::optional<MainWindow> window;
};

void HistoryLaunch(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    double stall = 0;
    bool saidNothing = false;
    for (auto _ : state) {
        HistoryWindow shown(count);
        double toList = 0;
        if (!shown.launch(count, saidNothing, stall, toList)) state.SkipWithError("the list never showed every item");
        state.SetIterationTime(toList);
    }
    state.counters["stallMs"] = stall * 1000;
    state.counters["saidNothing"] = saidNothing ? 1 : 0;
}
BENCHMARK(HistoryLaunch)->Arg(50'000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void HistoryRestore(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    HistoryWindow shown(count);
    if (!shown.launchForAction(state, count)) return;
    double stall = 0;
    int left = count;
    for (auto _ : state) {
        shown.model->setMessage(std::nullopt);
        QAbstractItemView& list = *shown.page()->list();
        const QRect button = HistoryRowPainter::restoreRect(list.visualRect(list.model()->index(2, 0)), &list);
        StallMeter meter;
        const auto start = Clock::now();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, button.center());
        --left;
        if (!runUntil([&] { return shown.model->message() == QStringLiteral("Obnoveno.") && rows(shown.page()) == left; })) {
            state.SkipWithError(shown.model->error().value_or(QStringLiteral("no report")).toStdString().c_str());
            break;
        }
        QApplication::processEvents();
        shown.window->repaint();
        state.SetIterationTime(seconds(Clock::now() - start));
        stall = std::max(stall, meter.longest());
    }
    state.counters["stallMs"] = stall * 1000;
}
BENCHMARK(HistoryRestore)->Arg(50'000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

QAbstractButton* visibleButton(QWidget& root, const QString& text) {
    for (QAbstractButton* button : root.findChildren<QAbstractButton*>())
        if (button->isVisible() && button->text() == text) return button;
    return nullptr;
}

void HistoryPurgeAll(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    double enginePurge = 0;
    {
        Fixture alone;
        setAside(alone, count);
        const auto core = alone.core(Mode::live);
        std::vector<Uuid> ids;
        for (const LogRecord& record : core->log().current()) ids.push_back(record.id);
        const auto start = Clock::now();
        if (core->purge(ids) != 0) state.SkipWithError("the engine failed to purge some");
        enginePurge = seconds(Clock::now() - start);
    }

    HistoryWindow shown(count);
    if (!shown.launchForAction(state, count)) return;
    double stall = 0;
    double toDone = 0;
    double setupRss = peakRssMiB();
    std::set<QString> texts;
    for (auto _ : state) {
        StallMeter meter([&] {
            if (const HistoryView* page = shown.page()) texts.insert(page->headerText() + page->progressText());
        });
        const auto start = Clock::now();
        QTest::mouseClick(shown.page()->deleteAllButton(), Qt::LeftButton);
        QDialog* dialog = nullptr;
        if (!runUntil([&] {
                dialog = shown.window->confirmations().dialog(Confirmation::purgeAll).openDialog();
                return dialog && dialog->isVisible();
            })) {
            state.SkipWithError("no dialog");
            break;
        }
        QAbstractButton* confirm = visibleButton(*dialog, QStringLiteral("Smazat vše"));
        if (!confirm) {
            state.SkipWithError("the dialog offers no \"Smazat vše\"");
            break;
        }
        QTest::mouseClick(confirm, Qt::LeftButton, {}, confirm->rect().center());
        const QString done = QStringLiteral("Trvale smazáno: %1 položek.").arg(count);
        if (!runUntil([&] { return !shown.model->busy() && shown.model->message() == done && rows(shown.page()) == 0; })) {
            state.SkipWithError(shown.model->error().value_or(QStringLiteral("no report")).toStdString().c_str());
            break;
        }
        QApplication::processEvents();
        shown.window->repaint();
        toDone = seconds(Clock::now() - start);
        stall = meter.longest();
        state.SetIterationTime(toDone);
    }
    state.counters["enginePurgeMs"] = enginePurge * 1000;
    state.counters["overEngine"] = toDone / enginePurge;
    state.counters["stallMs"] = stall * 1000;
    state.counters["progressSteps"] = static_cast<double>(texts.size());
    state.counters["setupRssMiB"] = setupRss;
    state.counters["peakRssMiB"] = peakRssMiB();
}
BENCHMARK(HistoryPurgeAll)->Arg(20'000)->Arg(50'000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) { return velmora::bench::runOffscreenBenchmarks(argc, argv); }
