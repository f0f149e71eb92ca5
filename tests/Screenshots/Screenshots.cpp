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
#include "Pages/System/SystemPage.h"
#include "Pages/System/UpdatesPage.h"
#include "Scanners/DuplicateReport.h"
#include "Shell/MainWindow.h"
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

#include <chrono>

#include <cstdio>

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

// A page alone on the window's background, at the page area's size. It is
// rendered without being shown, so a page that loads when shown keeps the
// fixture data and reaches nothing outside.
bool pagePicture(QWidget* page, const QString& path) {
    WindowBackground background;
    background.resize(860, 640);
    auto* fill = new QVBoxLayout(&background);
    fill->setContentsMargins(0, 0, 0, 0);
    page->setParent(&background);
    fill->addWidget(page);
    return save(background, path);
}

SystemItem systemItem(const std::string& path, SystemGuard::Zone zone, SystemItem::Kind kind, std::int64_t bytes,
                      std::optional<std::string> owner = {}, bool disabled = false) {
    SystemItem item;
    item.path = path;
    item.zone = zone;
    item.kind = kind;
    item.bytes = bytes;
    item.owner = std::move(owner);
    item.disabled = disabled;
    return item;
}

// The system page with the helper on, a few items of each kind, one ticked,
// and two items in the helper's quarantine.
bool systemPicture(const QString& folder) {
    Model model(nullptr, quietFacilities());
    using Zone = SystemGuard::Zone;
    using Kind = SystemItem::Kind;
    model.setHelper(HelperState::on);
    model.setSystemItems({
        systemItem("/Library/LaunchDaemons/com.oldvendor.updater.plist", Zone::daemons, Kind::orphan, 4'096, {}, true),
        systemItem("/Library/PrivilegedHelperTools/com.oldvendor.helper", Zone::tools, Kind::orphan, 1'250'000),
        systemItem("/Library/LaunchDaemons/com.zephyr.sync.plist", Zone::daemons, Kind::owned, 4'096, "Zephyr"),
        systemItem("/Library/Caches/com.zephyr.app", Zone::caches, Kind::cache, 48'300'000),
        systemItem("/Library/Logs/DiagnosticReports", Zone::logs, Kind::cache, 2'400'000),
    });
    model.setSelectedSystem({"/Library/Caches/com.zephyr.app"});
    LogRecord held;
    held.phase = Phase::done;
    held.originalPath = "/Library/Caches/com.oldvendor.cache";
    held.date = fixedNow() - std::chrono::hours(26);
    held.bytes = 12'800'000;
    LogRecord daemon = held;
    daemon.originalPath = "/Library/LaunchDaemons/com.oldvendor.agent.plist";
    daemon.bytes = 4'096;
    model.setSystemHistory({held, daemon});
    model.setMessage(QStringLiteral("Hotovo: 2."));
    return pagePicture(new SystemPage(model), folder + QStringLiteral("/system.png"));
}

// The updates page after a check: one of each road and status.
bool updatesPicture(const QString& folder) {
    Model model(nullptr, quietFacilities());
    using Source = AppUpdate::Source;
    using Status = AppUpdate::Status;
    model.setUpdates({
        AppUpdate{"/Applications/Affinity.app", "Affinity", "2.4.1", Source::appStore, Status::available("2.5.0"),
                  497799835, std::nullopt},
        AppUpdate{"/Applications/Firefox.app", "Firefox", "126.0", Source::homebrew, Status::available("127.0"),
                  std::nullopt, "firefox"},
        AppUpdate{"/Applications/Zephyr.app", "Zephyr", "3.1", Source::selfUpdating, Status::available("3.2"),
                  std::nullopt, std::nullopt},
        AppUpdate{"/Applications/Notes Pro.app", "Notes Pro", "1.0", Source::none,
                  Status::unknown("Výrobce nenabízí způsob, jak verzi ověřit zvenku."), std::nullopt, std::nullopt},
        AppUpdate{"/Applications/Tally.app", "Tally", "5.0", Source::appStore, Status::current(), 1'234'567,
                  std::nullopt},
    });
    model.setUpdatesChecked(fixedNow());
    return pagePicture(new UpdatesPage(model), folder + QStringLiteral("/updates.png"));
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
    const bool ok = windowPicture(folder) && galleryPicture(folder) && systemPicture(folder) && updatesPicture(folder);
    return ok ? 0 : 1;
}
