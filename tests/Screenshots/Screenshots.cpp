// Screenshots.cpp: renders the window and a gallery of the shared controls
// into PNG files, offscreen, in Czech, with DejaVu fonts and a fixed clock,
// so the pictures repeat exactly from run to run.
//
// Usage: SorvantoScreenshots <output folder>. Run it with HOME set to a
// throw-away folder: the window's launch sequence works in that home.
#include "Controls/ByteText.h"
#include "Controls/Card.h"
#include "Controls/Fonts.h"
#include "Controls/GlossyIcon.h"
#include "Controls/Meter.h"
#include "Controls/Notices.h"
#include "Controls/Page.h"
#include "Controls/PrimaryButton.h"
#include "Controls/RoundButton.h"
#include "Controls/SelectionSummary.h"
#include "Model/Model.h"
#include "Pages/Activity/OverviewView.h"
#include "Scanners/DuplicateReport.h"
#include "Shell/ContentView.h"
#include "Shell/MainWindow.h"
#include "Shell/PageHost.h"
#include "Theme/DarkLook.h"
#include "Theme/SectionColors.h"
#include "Theme/Theme.h"
#include "Theme/WindowBackground.h"
#include "VelmoraMain/Doubles/TestFacilities.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QStandardPaths>
#include <QTextStream>

#include <filesystem>
#include <fstream>

#include <chrono>

#include <cstdio>

#include <unistd.h>

using namespace velmora;

namespace {

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(captionFont());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Theme::textSecondary());
    label->setPalette(palette);
    return label;
}

bool save(QWidget& widget, const QString& path) {
    const bool saved = widget.grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(path));
    return saved;
}

Date fixedNow() { return Date{std::chrono::seconds(1'780'000'000)}; }

// A model that reaches nothing outside, in the throw-away home the script sets.
ModelFacilities quietFacilities() {
    static const test::TestFacilities doubles;
    ModelFacilities facilities = doubles.facilities(QDir::homePath().toStdString());
    facilities.clock = fixedNow;
    return facilities;
}

// The window as it opens, with some figures in the sidebar.
bool windowPicture(const QString& folder) {
    Model model(nullptr, quietFacilities());
    MainWindow window(model);
    window.show();
    QApplication::processEvents();
    model.setScanned(true);
    model.setExclusions({"/Users/ann/Projekty", "/Users/ann/Fotky", "/Users/ann/Hudba"});
    StorageMap storage;
    storage.totals[model.storageRoots().at(0)] = 48'200'000'000;
    model.setStorage(storage);
    QApplication::processEvents();
    return save(window, folder + QStringLiteral("/window.png"));
}

// Every shared control in its states, on the window's background.
bool galleryPicture(const QString& folder) {
    Model model(nullptr, quietFacilities());
    model.setMessage(QStringLiteral("Hotovo: 12 položek."));
    model.setError(QStringLiteral("Nepodařilo se 1: Caches"));

    WindowBackground background;
    background.resize(1080, 700);
    auto* page = new Page(QStringLiteral("Sdílené ovládací prvky"), &background);
    auto* fill = new QVBoxLayout(&background);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(page);

    page->addContent(new Notices(model));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addWidget(new PrimaryButton(QStringLiteral("Vyčistit")));
    auto* primaryOff = new PrimaryButton(QStringLiteral("Vyčistit"));
    primaryOff->setEnabled(false);
    buttons->addWidget(primaryOff);
    auto* primaryDown = new PrimaryButton(QStringLiteral("Stisknuto"));
    primaryDown->setDown(true);
    buttons->addWidget(primaryDown);
    buttons->addWidget(new PillButton(QStringLiteral("Vybrat vše")));
    auto* pillOff = new PillButton(QStringLiteral("Vybrat vše"));
    pillOff->setEnabled(false);
    buttons->addWidget(pillOff);
    buttons->addWidget(new SelectionSummary(12345, 1'534'000'000));
    buttons->addStretch(1);
    page->addContent(buttons);

    auto* round = new QHBoxLayout;
    auto* still = new RoundButton(QStringLiteral("Skenovat"));
    still->setStill(true);
    round->addWidget(still);
    auto* disabled = new RoundButton(QStringLiteral("Skenovat"));
    disabled->setEnabled(false);
    round->addWidget(disabled);
    auto* longTitle = new RoundButton(QStringLiteral("Spustit sken"));
    longTitle->setStill(true);
    round->addWidget(longTitle);

    auto* card = new Card(16);
    card->body()->setSpacing(8);
    for (double value : {0.3, 0.75, 1.5, -0.2}) {
        card->body()->addWidget(caption(QStringLiteral("Meter %1").arg(QLocale().toString(value)), card));
        card->body()->addWidget(new Meter(value, value > 0.5 ? Theme::warning() : Theme::accent(), card));
    }
    card->setMinimumWidth(320);
    round->addWidget(card, 1);
    page->addContent(round);

    auto* icons = new QGridLayout;
    icons->setHorizontalSpacing(14);
    icons->setVerticalSpacing(6);
    int column = 0;
    for (Section section : kAllSections) {
        icons->addWidget(new GlossyIcon(std::string(symbol(section)), sectionColors(section)), 0, column, Qt::AlignCenter);
        icons->addWidget(caption(title(section).section(QLatin1Char(' '), 0, 0), nullptr), 1, column, Qt::AlignCenter);
        ++column;
    }
    page->addContent(icons);

    auto* sizes = new QHBoxLayout;
    sizes->setSpacing(18);
    for (std::int64_t bytes : {0LL, 1LL, 3LL, 999LL, 1'500LL, 999'999LL, 12'345'678LL, 1'234'567'890LL, -2'500'000LL})
        sizes->addWidget(caption(byteText(bytes), nullptr));
    sizes->addStretch(1);
    page->addContent(sizes);

    background.show();
    QApplication::processEvents();
    return save(background, folder + QStringLiteral("/controls.png"));
}

// The activity pages: figures of a made-up Mac, a played process table and
// played launchctl, so the pictures repeat.
SystemStats activitySample(std::uint32_t busy, std::uint32_t idle) {
    SystemStats stats;
    stats.total = 16'000'000'000;
    stats.used = 11'400'000'000;
    stats.compressed = 1'250'000'000;
    stats.cached = 3'100'000'000;
    stats.swap = 512'000'000;
    stats.pressure = SystemStats::Pressure::normal;
    stats.cpuTicks = {busy, 0, idle, 0};
    return stats;
}

RunResult playedTools(const std::string& executable, const std::vector<std::string>& arguments) {
    if (executable == "/bin/ps") {
        // The user's rows carry the user id the pictures are rendered as.
        const std::string user = std::to_string(::getuid());
        const std::string system = ::getuid() == 0 ? "88" : "0";
        return {0, "  412 " + user + "  38,2  912000 /Applications/Editor.app/Contents/MacOS/Editor\n"
                   "  388 " + user + "  12.5  420000 /Applications/Mail.app/Contents/MacOS/Mail\n"
                   "    1 " + system + "   0.4   12000 /sbin/launchd\n"
                   "   97 " + system + "   6.1  260000 /usr/libexec/WindowServer\n"
                   "  533 " + user + "   3.0  180000 /usr/libexec/photoanalysisd\n"
                   "  601 " + user + "   0.0   40000 /usr/bin/ssh-agent\n"};
    }
    if (executable == "/bin/launchctl" && !arguments.empty() && arguments[0] == "print-disabled")
        return {0, "disabled services = {\n\t\"com.example.updater\" => disabled\n}\n"};
    if (executable == "/bin/launchctl" && !arguments.empty() && arguments[0] == "list")
        return {0, "PID\tStatus\tLabel\n733\t0\tcom.example.sync\n"};
    return {-1, executable + ": not played"};
}

std::string launchPlist(const std::string& label, const std::string& program, bool keepAlive) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Label</key><string>" +
           label + "</string><key>Program</key><string>" + program + "</string><key>RunAtLoad</key><true/>" +
           (keepAlive ? "<key>KeepAlive</key><true/>" : "") + "</dict></plist>\n";
}

std::vector<StartupItem> activityStartup() {
    StartupItem sync{"/Users/ann/Library/LaunchAgents/com.example.sync.plist", "com.example.sync",
                     "/Applications/Sync.app/Contents/MacOS/syncd", StartupItem::Scope::user, true, true};
    StartupItem gone{"/Users/ann/Library/LaunchAgents/com.example.gone.plist", "com.example.gone",
                     "/usr/local/bin/gone", StartupItem::Scope::user, true, false, true};
    return {sync, gone};
}

bool activityPage(Section section, std::shared_ptr<Fixture> fixture, std::vector<StartupItem> startup,
                  const QString& path, const std::function<void(Model&, MainWindow&)>& arrange) {
    static test::TestFacilities doubles;
    doubles.workspace->running = {RunningApplication{412, "Editor", "/Applications/Editor.app",
                                                     "/Applications/Editor.app/Contents/MacOS/Editor",
                                                     "com.example.editor", 912'000'000},
                                  RunningApplication{388, "Mail", "/Applications/Mail.app",
                                                     "/Applications/Mail.app/Contents/MacOS/Mail", "com.apple.mail",
                                                     420'000'000}};
    ModelFacilities facilities = doubles.facilities(QDir::homePath().toStdString());
    facilities.clock = fixedNow;
    facilities.runner = playedTools;
    Model model(std::move(fixture), facilities);
    model.setStats(activitySample(1000, 1000));
    model.setStatsSource([] { return activitySample(1230, 1770); });
    MainWindow window(model);
    window.show();
    while (!window.launchFinished()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Known before the page opens, so the overview does not load them itself.
    model.setStartup(startup);
    model.setSection(section);
    QApplication::processEvents();
    arrange(model, window);
    for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return save(window, path);
}

bool overviewPicture(const QString& folder) {
    return activityPage(Section::overview, nullptr, activityStartup(), folder + QStringLiteral("/overview.png"),
                        [](Model& model, MainWindow& window) {
        Finding cache;
        cache.path = model.home() + "/Library/Caches/com.example.editor";
        cache.level = Level::safe;
        cache.measurement.bytes = 2'400'000'000;
        model.setFindings({cache});
        model.setScanned(true);
        StorageMap storage;
        const std::string home = model.storageRoots().at(0);
        storage.totals[home] = 148'000'000'000;
        storage.totals[home + "/Documents"] = 21'000'000'000;
        storage.totals[home + "/Pictures"] = 38'000'000'000;
        storage.totals[home + "/Music"] = 9'000'000'000;
        storage.totals[model.storageRoots().at(1)] = 34'000'000'000;
        model.setStorage(storage);
        LogRecord done;
        done.phase = Phase::done;
        done.date = model.now() - std::chrono::hours(30);
        model.setHistory({done});
        auto* page = qobject_cast<OverviewView*>(window.content().pageHost().currentPage());
        if (page) page->showDisk(OverviewView::Disk{QStringLiteral("Macintosh HD"), 494'000'000'000, 182'500'000'000});
    });
}

bool monitorPicture(const QString& folder) {
    return activityPage(Section::monitor, nullptr, activityStartup(), folder + QStringLiteral("/monitor.png"),
                        [](Model&, MainWindow&) {});
}

bool loginItemsPicture(const QString& folder) {
    auto fixture = std::make_shared<Fixture>();
    fixture->write("Library/LaunchAgents/com.example.sync.plist",
                   launchPlist("com.example.sync", "/bin/sh", true));
    fixture->write("Library/LaunchAgents/com.example.updater.plist",
                   launchPlist("com.example.updater", "/bin/true", false));
    fixture->write("Library/LaunchAgents/com.example.gone.plist",
                   launchPlist("com.example.gone", "/usr/local/bin/gone-helper", false));
    fixture->write("Library/LaunchAgents/com.apple.notes.sync.plist",
                   launchPlist("com.apple.notes.sync", "/bin/true", false));
    std::filesystem::create_directories(fixture->root() + "/Library/LaunchDaemons");
    std::ofstream(fixture->root() + "/Library/LaunchDaemons/com.example.helper.plist")
        << launchPlist("com.example.helper", "/bin/true", true);
    return activityPage(Section::startup, fixture, {}, folder + QStringLiteral("/login-items.png"),
                        [](Model& model, MainWindow&) { model.setMessage(QStringLiteral("Zapnuto: com.example.sync")); });
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia));
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    QStringList iconPaths = QIcon::themeSearchPaths();
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        iconPaths << data + QStringLiteral("/icons");
    QIcon::setThemeSearchPaths(iconPaths);
    QIcon::setThemeName(QStringLiteral("Adwaita"));
    applyDarkLook(app);

    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    const bool ok = windowPicture(folder) && galleryPicture(folder) && overviewPicture(folder) &&
                    monitorPicture(folder) && loginItemsPicture(folder);
    return ok ? 0 : 1;
}
