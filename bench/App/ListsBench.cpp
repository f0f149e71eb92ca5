// ListsBench: what a user waits for on the app's long lists, measured on
// the real pages driven offscreen.
//
//   CleanPageOpens/50000    the cleaning page built, laid out and painted
//                           over 50,000 findings; peakRssMiB is the
//                           process's peak (run this one alone for it)
//   CleanCheckBox/N         one click on a finding's check box among N
//                           findings, the safe ones ticked, answered
//   CleanScan/N             the window's scan: "Spustit sken" on Čištění
//                           over a sandbox home of N separate findings
//                           (JunkHome.h) pressed until the list found is
//                           shown and painted (the figure); libraryScanMs
//                           the library's scan of the same home alone in
//                           the same round, windowOverLibrary the ratio
//   AppsKeystroke/1000      one more letter in "Hledat" over 1,000 apps
//   AppsBySize/1000         "Podle velikosti" switched
//   DuplicatesCheckBox/N    one click on a copy's switch, N groups of three
//   DuplicatesDraw/N        a report of N groups shown and painted, over
//                           the time the search took to find them on a
//                           generated tree (drawOverSearch)
//   CleanRoad/N/page        the whole window over N separate small files of
//                           a sandbox home, all found and ticked: the page's
//                           button ("Odstranit vybrané…" on Čištění, page 0,
//                           or "Uklidit" on Chytrý sken, page 1) pressed until
//                           the plan dialog is shown (the figure, toDialogMs;
//                           firstFrameMs: the press itself and the window's
//                           first repaint after it),
//                           then "Odstranit" until "Hotovo: N položek." is
//                           shown over the list found again (toDoneMs).
//                           enginePrepareMs is the engine's prepare() of the
//                           same requests alone; uiCpuMs the main thread's
//                           processor time over both roads, the app's own
//                           work; stallMs the longest the main thread left
//                           a 10 ms timer waiting (how long the window did
//                           not repaint), pressStallMs the same from the
//                           press until the dialog shows, doneStallMs from
//                           "Odstranit" until "Hotovo" shows; pressPaints
//                           the paint events of the window's widgets from
//                           the press until the dialog shows (what the busy
//                           indicator costs the plan it waits for)
//
// Each "answered" figure runs from the mouse or key event to the end of the
// repaint it causes. The pages live in a cs_CZ, DejaVu, offscreen app, as
// in the tests and screenshots.
//
// CleanRoad sets items aside for real: the engine syncs each journal record
// to disk, which on a disk sets a floor of its own under the road back. The
// sandbox lies in TMPDIR; a tmpfs in a private mount namespace keeps the
// disk out of the figure:
//
//   unshare -m sh -c 'mkdir -p /tmp/t && mount -t tmpfs tmpfs /tmp/t &&
//       TMPDIR=/tmp/t build/release/bench/ListsBench --benchmark_filter=CleanRoad'
#include "JunkHome.h"
#include "Model/Model.h"
#include "MainThreadWatch.h"
#include "OffscreenMain.h"
#include "PeakMemory.h"
#include "QuietWorkspace.h"
#include "Pages/Apps/AppsView.h"
#include "Pages/Cleaning/CleanView.h"
#include "Pages/Cleaning/FindingRows.h"
#include "Pages/Disk/DuplicateRows.h"
#include "Pages/Disk/DuplicatesView.h"
#include "Controls/PrimaryButton.h"
#include "Controls/RoundButton.h"
#include "Controls/RowList.h"
#include "Safety/Fixture.h"
#include "Scanners/DuplicateScanner.h"
#include "Scanners/Rule.h"
#include "Scanners/Scanner.h"
#include "Shell/Confirmations.h"
#include "Shell/MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace velmora;
using bench::Clock;
using bench::runUntil;
using bench::seconds;
using bench::StallMeter;

ModelFacilities quiet() { return quietFacilities("/nonexistent/bench-home"); }

void settle() {
    for (int pass = 0; pass < 3; ++pass) QApplication::processEvents();
}

std::vector<Finding> findings(int count) {
    std::vector<Finding> result;
    result.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Finding finding;
        finding.path = fmt::format("/nonexistent/bench-home/Library/Caches/app{}/soubor{}.cache", i % 40, i);
        finding.category = fmt::format("Kategorie {}", i % 12);
        finding.why = fmt::format("Mezipaměť aplikace číslo {}", i % 25);
        finding.effect = "Aplikace si mezipaměť při dalším spuštění vytvoří znovu; první start může být pomalejší.";
        finding.level = i % 3 == 0 ? Level::review : Level::safe;
        finding.measurement.bytes = 1000 + (i * 7919) % 5'000'000;
        result.push_back(std::move(finding));
    }
    return result;
}

void CleanPageOpens(benchmark::State& state) {
    const std::vector<Finding> found = findings(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Model model(nullptr, quiet());
        model.setFindings(found);
        model.setScanned(true);
        const auto start = Clock::now();
        CleanView page(model);
        page.resize(1080, 700);
        page.show();
        settle();
        page.repaint();
        state.SetIterationTime(seconds(Clock::now() - start));
    }
    state.counters["peakRssMiB"] = bench::peakRssMiB();
}
BENCHMARK(CleanPageOpens)->Arg(50'000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Each iteration one click at `at` in the list, until the repaint it causes is done.
void timeClicks(benchmark::State& state, QAbstractItemView& list, QPoint at) {
    for (auto _ : state) {
        const auto start = Clock::now();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
        settle();
        state.SetIterationTime(seconds(Clock::now() - start));
    }
}

void CleanCheckBox(benchmark::State& state) {
    Model model(nullptr, quiet());
    model.setFindings(findings(static_cast<int>(state.range(0))));
    // Ticked as a scan leaves them: every safe finding.
    Model::Paths safe;
    for (const Finding& finding : model.findings())
        if (finding.level == Level::safe) safe.insert(finding.path);
    model.setSelected(std::move(safe));
    model.setScanned(true);
    CleanView page(model);
    page.resize(1080, 700);
    page.show();
    settle();
    QAbstractItemView& list = *page.findingList();
    const QRect box = FindingRowPainter::checkRect(list.visualRect(list.model()->index(1, 0)), &list);
    timeClicks(state, list, box.center());
}
BENCHMARK(CleanCheckBox)->Arg(1000)->Arg(50'000)->UseManualTime()->Unit(benchmark::kMillisecond);

std::vector<InstalledApp> apps(int count) {
    std::vector<InstalledApp> result;
    for (int i = 0; i < count; ++i) {
        InstalledApp app;
        app.name = fmt::format("Aplikace {:04}", i);
        app.path = "/Applications/" + app.name + ".app";
        app.bundleId = fmt::format("cz.bench.app{}", i);
        app.version = "1.0";
        app.source = "Mimo App Store";
        app.bytes = (i * 104729) % 900'000'000;
        result.push_back(std::move(app));
    }
    return result;
}

// The apps page shown over `count` apps.
struct AppsPage {
    explicit AppsPage(int count) : model(withApps(count)), page(*model) {
        page.resize(1080, 700);
        page.show();
        settle();
    }
    static std::unique_ptr<Model> withApps(int count) {
        auto model = std::make_unique<Model>(nullptr, quiet());
        model->setInstalled(apps(count));
        return model;
    }
    std::unique_ptr<Model> model;
    AppsView page;
};

void AppsKeystroke(benchmark::State& state) {
    AppsPage shown(static_cast<int>(state.range(0)));
    auto* search = shown.page.findChild<QLineEdit*>(QStringLiteral("search"));
    for (auto _ : state) {
        search->clear();
        settle();
        const auto start = Clock::now();
        QTest::keyClick(search, Qt::Key_1);
        settle();
        state.SetIterationTime(seconds(Clock::now() - start));
    }
}
BENCHMARK(AppsKeystroke)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

void AppsBySize(benchmark::State& state) {
    AppsPage shown(static_cast<int>(state.range(0)));
    auto* bySize = shown.page.findChild<QCheckBox*>(QStringLiteral("bySize"));
    for (auto _ : state) {
        const auto start = Clock::now();
        QTest::mouseClick(bySize, Qt::LeftButton);
        settle();
        state.SetIterationTime(seconds(Clock::now() - start));
    }
}
BENCHMARK(AppsBySize)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

DuplicateReport report(int groups, const std::string& root) {
    DuplicateReport result;
    for (int g = 0; g < groups; ++g) {
        DuplicateGroup group{fmt::format("{:064}", g), 2000, {}};
        for (int c = 0; c < 3; ++c) group.files.push_back({fmt::format("{}/slozka{}/kopie{}.bin", root, g, c), {}, {}});
        result.groups.push_back(std::move(group));
    }
    return result;
}

void DuplicatesCheckBox(benchmark::State& state) {
    Model model(nullptr, quiet());
    model.setDuplicates(report(static_cast<int>(state.range(0)), "/nonexistent/bench-home/Downloads"));
    DuplicatesView page(model);
    page.resize(1080, 700);
    page.show();
    settle();
    QAbstractItemView& list = *page.groupList();
    const QRect box = DuplicateRowPainter::switchRect(list.visualRect(list.model()->index(1, 0)), &list);
    timeClicks(state, list, box.center());
}
BENCHMARK(DuplicatesCheckBox)->Arg(300)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

// Groups of three identical 2 kB files, one group per folder.
std::string duplicateTree(int groups) {
    const fs::path root = fs::temp_directory_path() / fmt::format("velmora-listsbench-{}", groups);
    fs::remove_all(root);
    for (int g = 0; g < groups; ++g) {
        const std::string content = fmt::format("{:02000}", g);
        for (int c = 0; c < 3; ++c) {
            fs::create_directories(root / fmt::format("slozka{}/{}", g, c));
            std::ofstream(root / fmt::format("slozka{}/{}/kopie.bin", g, c)) << content;
        }
    }
    return fs::canonical(root).string();
}

void DuplicatesDraw(benchmark::State& state) {
    const std::string root = duplicateTree(static_cast<int>(state.range(0)));
    double searched = 0;
    double drawn = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        DuplicateReport found = DuplicateScanner::scan({root}, "/nonexistent/bench-home", 1, [] { return false; },
                                                       [](const std::string&, std::uint32_t) { return false; }, [](int, int) {});
        const double search = seconds(Clock::now() - start);
        if (found.groups.size() != static_cast<std::size_t>(state.range(0))) state.SkipWithError("groups missing");

        Model model(nullptr, quiet());
        DuplicatesView page(model);
        page.resize(1080, 700);
        page.show();
        settle();
        start = Clock::now();
        model.setDuplicates(std::move(found));
        settle();
        page.repaint();
        const double draw = seconds(Clock::now() - start);
        state.SetIterationTime(draw);
        searched += search;
        drawn += draw;
    }
    state.counters["searchMs"] = benchmark::Counter(searched * 1000, benchmark::Counter::kAvgIterations);
    state.counters["drawOverSearch"] = drawn / searched;
    fs::remove_all(root);
}
BENCHMARK(DuplicatesDraw)->Arg(300)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

// N files of a few bytes each in cache folders of 500 under the sandbox's
// home, found by one rule as separate findings, every third to review.
std::vector<Finding> sandboxFindings(Fixture& fixture, int count) {
    constexpr int kPerFolder = 500;
    std::vector<Finding> result;
    result.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::string folder = fixture.path(fmt::format("Library/Caches/cz.bench.{}", i / kPerFolder));
        if (i % kPerFolder == 0) fs::create_directories(folder);
        Finding finding;
        finding.path = fmt::format("{}/soubor{}.cache", folder, i);
        const int fd = ::open(finding.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 || ::write(fd, "cache", 5) != 5) std::abort();
        ::close(fd);
        finding.category = fmt::format("Kategorie {}", i % 12);
        finding.why = fmt::format("Mezipaměť aplikace číslo {}", i % 25);
        finding.effect = "Aplikace si mezipaměť při dalším spuštění vytvoří znovu.";
        finding.level = i % 3 == 0 ? Level::review : Level::safe;
        finding.destination = Destination::quarantine;
        finding.measurement = {4096, 1, 0, 0};
        result.push_back(std::move(finding));
    }
    return result;
}

// Processor time of the calling thread.
double threadCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

QAbstractButton* visibleButton(QWidget& root, const QString& text) {
    for (QAbstractButton* button : root.findChildren<QAbstractButton*>())
        if (button->isVisible() && button->text() == text) return button;
    return nullptr;
}

// The paint events that widgets receive while it is installed.
class PaintCount : public QObject {
public:
    PaintCount() { QApplication::instance()->installEventFilter(this); }
    ~PaintCount() override { QApplication::instance()->removeEventFilter(this); }
    PaintCount(const PaintCount&) = delete;
    PaintCount& operator=(const PaintCount&) = delete;

    [[nodiscard]] int paints() const { return m_paints; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        m_paints += event->type() == QEvent::Paint;
        return false;
    }

private:
    int m_paints = 0;
};

// The mouse events a button is given and the signals it sends meanwhile.
class ClickTrace : public QObject {
public:
    ClickTrace(QAbstractButton& button, QStringList& seen) : m_button(button), m_seen(seen) {
        m_button.installEventFilter(this);
        connect(&m_button, &QAbstractButton::pressed, this, [this] { m_seen << QStringLiteral("pressed"); });
        connect(&m_button, &QAbstractButton::released, this, [this] { m_seen << QStringLiteral("released"); });
        connect(&m_button, &QAbstractButton::clicked, this, [this] { m_seen << QStringLiteral("clicked"); });
    }
    void stop() {
        m_button.removeEventFilter(this);
        disconnect(&m_button, nullptr, this, nullptr);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::FocusIn ||
            type == QEvent::FocusOut || type == QEvent::Hide || type == QEvent::EnabledChange)
            m_seen << QString::number(static_cast<int>(type)) + (m_button.isDown() ? QStringLiteral("d") : QString());
        return false;
    }

private:
    QAbstractButton& m_button;
    QStringList& m_seen;
};

void CleanRoad(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const bool smartPage = state.range(1) == 1;
    double toDialog = 0;
    double firstFrame = 0;
    double toDone = 0;
    double enginePrepare = 0;
    double uiCpu = 0;
    double stall = 0;
    double pressStall = 0;
    double doneStall = 0;
    double pressPaints = 0;
    for (auto _ : state) {
        auto fixture = std::make_shared<Fixture>();
        std::vector<Finding> found = sandboxFindings(*fixture, count);
        std::vector<CleanupRequest> requests;
        for (const Finding& finding : found) requests.push_back(finding.request());
        Model model(fixture, quiet());
        MainWindow window(model);
        window.resize(1080, 700);
        window.show();
        if (!runUntil([&] { return window.launchFinished(); })) state.SkipWithError("the launch did not end");
        Model::Paths all;
        for (const Finding& finding : found) all.insert(finding.path);
        model.setFindings(std::move(found));
        model.setSelected(std::move(all));
        model.setScanned(true);
        model.setSection(smartPage ? Section::smart : Section::clean);
        settle();
        window.repaint();

        auto start = Clock::now();
        static_cast<void>(model.core()->prepare(requests));
        enginePrepare += seconds(Clock::now() - start);

        QAbstractButton* press = smartPage ? static_cast<QAbstractButton*>(window.findChild<RoundButton*>("tidy"))
                                           : window.findChild<PrimaryButton*>("clean");
        if (!press || !press->isEnabled()) {
            state.SkipWithError("no button to press");
            break;
        }
        const double cpuBefore = threadCpuSeconds();
        std::optional<StallMeter> meter(std::in_place);
        std::optional<StallMeter> pressMeter(std::in_place);
        std::optional<PaintCount> painting(std::in_place);
        start = Clock::now();
        QTest::mouseClick(press, Qt::LeftButton, {}, press->rect().center());
        window.repaint();
        firstFrame += seconds(Clock::now() - start);
        QDialog* dialog = nullptr;
        if (!runUntil([&] {
                dialog = window.confirmations().dialog(Confirmation::plan).openDialog();
                return dialog && dialog->isVisible();
            })) {
            state.SkipWithError("no plan dialog");
            break;
        }
        pressStall = std::max(pressStall, pressMeter->longest());
        pressMeter.reset();
        pressPaints += painting->paints();
        painting.reset();
        settle();
        dialog->repaint();
        const double shown = seconds(Clock::now() - start);
        toDialog += shown;
        // Under a loaded X server without a window manager the shown dialog
        // can stand for a moment at the size its window was made with
        // (100 × 30, its buttons squeezed to nothing) until the server's
        // answer to the size it asked for arrives, and a click then meets no
        // button. A user clicks the button drawn; so does the benchmark.
        if (!runUntil([&] { return dialog->size() == dialog->minimumSize(); })) {
            state.SkipWithError(QStringLiteral("the plan dialog stayed %1 × %2, its own size %3 × %4")
                                    .arg(dialog->width())
                                    .arg(dialog->height())
                                    .arg(dialog->minimumWidth())
                                    .arg(dialog->minimumHeight())
                                    .toStdString()
                                    .c_str());
            break;
        }

        QAbstractButton* confirm = visibleButton(*dialog, QStringLiteral("Odstranit"));
        if (!confirm) {
            state.SkipWithError("the plan dialog offers no \"Odstranit\"");
            break;
        }
        start = Clock::now();
        std::optional<StallMeter> doneMeter(std::in_place);
        const QPointer<QAbstractButton> pressed(confirm);
        const bool confirmShown = confirm->isVisible() && confirm->isEnabled();
        QStringList seen;  // what the button went through in the click
        const auto box = [](const QRect& r) {
            return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        };
        seen << QStringLiteral("rect ") + box(confirm->rect()) << QStringLiteral("at ") + box(confirm->geometry())
             << QStringLiteral("dialog ") + box(dialog->geometry())
             << QStringLiteral("keys on it %1, grabber %2, modal %3")
                    .arg(QApplication::focusWidget() == confirm)
                    .arg(QWidget::mouseGrabber() != nullptr)
                    .arg(QApplication::activeModalWidget() == dialog);
        ClickTrace trace(*confirm, seen);
        QTest::mouseClick(confirm, Qt::LeftButton, {}, confirm->rect().center());
        trace.stop();
        const bool dialogLeft = !dialog->isVisible();
        const QString done = QStringLiteral("Hotovo: %1 položek.").arg(count);
        if (!runUntil([&] { return !model.busy() && model.message() == done; })) {
            const QDialog* open = window.confirmations().dialog(Confirmation::plan).openDialog();
            const QString said = model.error().value_or(
                QStringLiteral("no report: busy %1, message \"%2\"; at the click: button shown %3, dialog closed by it "
                               "%4 (%10); now: plan %5, confirmPlan %6, button alive %7, journal records %8, findings %9, dialog %11")
                    .arg(model.busy())
                    .arg(model.message().value_or(QString()))
                    .arg(confirmShown)
                    .arg(dialogLeft)
                    .arg(model.plan().has_value())
                    .arg(model.confirmPlan())
                    .arg(!pressed.isNull())
                    .arg(model.history().size())
                    .arg(model.findings().size())
                    .arg(seen.join(QLatin1Char(' ')))
                    .arg(open ? box(open->geometry()) + (open->isVisible() ? QString() : QStringLiteral(" hidden"))
                              : QStringLiteral("gone")));
            state.SkipWithError(said.toStdString().c_str());
            break;
        }
        doneStall = std::max(doneStall, doneMeter->longest());
        doneMeter.reset();
        settle();
        window.repaint();
        toDone += seconds(Clock::now() - start);
        stall = std::max(stall, meter->longest());
        meter.reset();
        uiCpu += threadCpuSeconds() - cpuBefore;
        state.SetIterationTime(shown);
    }
    const auto average = [](double total) { return benchmark::Counter(total * 1000, benchmark::Counter::kAvgIterations); };
    state.counters["toDialogMs"] = average(toDialog);
    state.counters["firstFrameMs"] = average(firstFrame);
    state.counters["toDoneMs"] = average(toDone);
    state.counters["enginePrepareMs"] = average(enginePrepare);
    state.counters["uiCpuMs"] = average(uiCpu);
    state.counters["stallMs"] = stall * 1000;
    state.counters["pressStallMs"] = pressStall * 1000;
    state.counters["doneStallMs"] = doneStall * 1000;
    state.counters["pressPaints"] = benchmark::Counter(pressPaints, benchmark::Counter::kAvgIterations);
}
BENCHMARK(CleanRoad)
    ->ArgsProduct({{5'000, 50'000}, {0, 1}})
    ->ArgNames({"", "page"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void CleanScan(benchmark::State& state) {
    const auto fixture = std::make_shared<Fixture>();
    const std::size_t planted = bench::plantJunk(*fixture, static_cast<int>(state.range(0))).size();
    double library = 0;
    double window = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        const std::size_t found = Scanner(fixture->pathGuard(), Rule::bundled()).scan(systemNow()).size();
        library += seconds(Clock::now() - start);
        if (found < planted) state.SkipWithError("the library's scan missed planted entries");

        Model model(fixture, quiet());
        MainWindow shown(model);
        shown.resize(1080, 700);
        shown.show();
        if (!runUntil([&] { return shown.launchFinished(); })) state.SkipWithError("the launch did not end");
        model.setSection(Section::clean);
        settle();
        shown.repaint();
        QAbstractButton* scan = shown.findChild<QPushButton*>("scan");
        if (!scan || !scan->isVisible()) {
            state.SkipWithError("no scan button");
            break;
        }
        start = Clock::now();
        QTest::mouseClick(scan, Qt::LeftButton, {}, scan->rect().center());
        if (!runUntil([&] { return model.scanned() && !model.busy(); })) {
            state.SkipWithError("the scan did not end");
            break;
        }
        settle();
        shown.repaint();
        const double scanned = seconds(Clock::now() - start);
        window += scanned;
        state.SetIterationTime(scanned);
        if (model.findings().size() != found) state.SkipWithError("the window found another list");
    }
    state.counters["libraryScanMs"] = benchmark::Counter(library * 1000, benchmark::Counter::kAvgIterations);
    state.counters["windowOverLibrary"] = window / library;
}
BENCHMARK(CleanScan)->Arg(50'000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) { return velmora::bench::runOffscreenBenchmarks(argc, argv); }
