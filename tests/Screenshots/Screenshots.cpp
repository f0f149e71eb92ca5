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
#include "Scanners/DuplicateReport.h"
#include "Services/DesktopWorkspace.h"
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

InstalledApp sampleApp(std::string name, std::string version, std::string source, std::int64_t bytes, int daysAgo) {
    InstalledApp app;
    app.path = "/Applications/" + name + ".app";
    app.name = std::move(name);
    app.bundleId = "cz.ukazka." + app.name;
    app.version = std::move(version);
    app.source = std::move(source);
    app.bytes = bytes;
    if (daysAgo >= 0) app.lastUsed = fixedNow() - std::chrono::hours(24 * daysAgo);
    return app;
}

// The applications page with a chosen application, its system parts and related files.
bool appsPicture(const QString& folder) {
    ModelFacilities facilities = quietFacilities();
    facilities.workspace = std::make_shared<DesktopWorkspace>();  // the generic icon of a missing bundle
    Model model(nullptr, facilities);
    MainWindow window(model);
    window.show();
    QApplication::processEvents();
    const std::string home = model.home();
    model.setInstalled({sampleApp("Fotolab", "3.2.1", "App Store", 1'840'000'000, 12),
                        sampleApp("Kalkulačka Pro", "1.0", "Mimo App Store", 24'500'000, -1),
                        sampleApp("Písař", "2.4", "Homebrew", 312'000'000, 3),
                        sampleApp("Zvukovna", "5.0.2", "Mimo App Store", 96'000'000, 40)});
    model.setSection(Section::apps);
    QApplication::processEvents();
    model.setPickedApp("/Applications/Písař.app");
    model.setRelated({{home + "/Library/Caches/cz.ukazka.Písař", "Mezipaměť aplikace", true, 48'000'000},
                      {home + "/Library/Preferences/cz.ukazka.Písař.plist", "Nastavení aplikace", true, 4'200},
                      {home + "/Library/Application Support/cz.ukazka.Písař", "Data aplikace (můžou v nich být tvoje soubory)",
                       false, 120'000'000}});
    model.setSelectedRelated({home + "/Library/Caches/cz.ukazka.Písař", home + "/Library/Preferences/cz.ukazka.Písař.plist"});
    model.setSystemParts({"/Library/LaunchDaemons/cz.ukazka.Písař.helper.plist"});
    // Nested layouts settle over more than one pass of posted layout requests.
    for (int pass = 0; pass < 3; ++pass) QApplication::processEvents();
    return save(window, folder + QStringLiteral("/apps.png"));
}

// The leftovers page with two groups, one file ticked.
bool orphansPicture(const QString& folder) {
    Model model(nullptr, quietFacilities());
    MainWindow window(model);
    window.show();
    QApplication::processEvents();
    const std::string home = model.home();
    model.setInstalled({sampleApp("Písař", "2.4", "Homebrew", 312'000'000, 3)});
    model.setOrphans({Orphan{"org.zanikla", {{home + "/Library/Caches/org.zanikla.kreslic", "Po aplikaci „kreslic“, která už na Macu není", false, 220'000'000},
                                              {home + "/Library/Preferences/org.zanikla.kreslic.plist", "Po aplikaci „kreslic“, která už na Macu není", false, 3'100}}},
                      Orphan{"net.stara", {{home + "/Library/Application Support/net.stara.prehravac", "Po aplikaci „prehravac“, která už na Macu není", false, 14'000'000}}}});
    model.setSection(Section::orphans);
    QApplication::processEvents();
    model.setSelectedOrphans({home + "/Library/Caches/org.zanikla.kreslic"});
    QApplication::processEvents();
    return save(window, folder + QStringLiteral("/orphans.png"));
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
    const bool ok = windowPicture(folder) && galleryPicture(folder) && appsPicture(folder) && orphansPicture(folder);
    return ok ? 0 : 1;
}
