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


// The duplicates page after a search, one copy of the first group selected
// and a copy in a protected folder locked.
bool duplicatesPicture(const QString& folder) {
    Model model(nullptr, quietFacilities());
    MainWindow window(model);
    window.show();
    QApplication::processEvents();
    const std::string home = model.home();
    const Date day = fixedNow() - std::chrono::hours(24 * 40);
    model.setDupFolders({home + "/Downloads", home + "/Documents/Archiv"});
    DuplicateReport report;
    report.scanned = 1284;
    report.skippedPackages = 3;
    report.unreadable = 1;
    report.groups.push_back({std::string(64, 'c'), 734'003'200,
                             {{home + "/Downloads/Dovolená 2024.mov", {1, 11}, day},
                              {home + "/Documents/Archiv/Dovolená 2024.mov", {1, 12}, day + std::chrono::hours(30)},
                              {home + "/Downloads/Dovolená 2024 (1).mov", {1, 13}, day + std::chrono::hours(60)}}});
    report.groups.push_back({std::string(64, 'b'), 48'500'000,
                             {{home + "/Downloads/instalace.dmg", {1, 21}, day},
                              {home + "/Downloads/Staré/instalace.dmg", {1, 22}, day + std::chrono::hours(5)}}});
    report.groups.push_back({std::string(64, 'a'), 2'400'000,
                             {{home + "/Downloads/faktura-03.pdf", {1, 31}, day},
                              {home + "/Downloads/Pošta/faktura-03.pdf", {1, 32}, day},
                              {home + "/Downloads/Pošta/faktura-03 kopie.pdf", {1, 33}, day}}});
    model.setDuplicates(report);
    model.setDupSelected({home + "/Downloads/Dovolená 2024 (1).mov", home + "/Downloads/Pošta/faktura-03.pdf"});
    model.setSection(Section::duplicates);
    QApplication::processEvents();
    return save(window, folder + QStringLiteral("/duplicates.png"));
}

// The storage page inside the home folder, the chart beside the list.
bool storagePicture(const QString& folder) {
    Model model(nullptr, quietFacilities());
    MainWindow window(model);
    window.show();
    QApplication::processEvents();
    const std::string home = model.home();
    const std::string apps = model.storageRoots().at(1);
    const Date day = fixedNow();
    StorageMap map;
    map.totals = {{home, 61'400'000'000}, {apps, 23'800'000'000}};
    map.children[home] = {{home + "/Movies", 24'100'000'000, true, day},    {home + "/Library", 14'900'000'000, true, day},
                          {home + "/Downloads", 9'700'000'000, true, day},  {home + "/Pictures", 6'200'000'000, true, day},
                          {home + "/Documents", 3'900'000'000, true, day},  {home + "/Projekty", 1'800'000'000, true, day},
                          {home + "/Music", 700'000'000, true, day},        {home + "/.cache", 90'000'000, true, day},
                          {home + "/poznámky.txt", 40'000, false, day}};
    map.children[home + "/Movies"] = {{home + "/Movies/Dovolená 2024.mov", 14'000'000'000, false, day},
                                      {home + "/Movies/Projekty", 8'000'000'000, true, day},
                                      {home + "/Movies/ukázka.mp4", 1'500'000'000, false, day},
                                      {home + "/Movies/Záběry", 600'000'000, true, day}};
    map.children[home + "/Movies/Záběry"] = {{home + "/Movies/Záběry/A001.mov", 350'000'000, false, day},
                                             {home + "/Movies/Záběry/A002.mov", 250'000'000, false, day}};
    map.children[home + "/Movies/Projekty"] = {{home + "/Movies/Projekty/střih.mov", 5'000'000'000, false, day},
                                               {home + "/Movies/Projekty/zvuk", 3'000'000'000, true, day}};
    map.children[home + "/Movies/Projekty/zvuk"] = {{home + "/Movies/Projekty/zvuk/mix.wav", 2'000'000'000, false, day},
                                                    {home + "/Movies/Projekty/zvuk/hlas.wav", 900'000'000, false, day}};
    map.children[home + "/Library"] = {{home + "/Library/Caches", 8'400'000'000, true, day},
                                       {home + "/Library/Application Support", 6'000'000'000, true, day}};
    map.children[home + "/Downloads"] = {{home + "/Downloads/instalace.dmg", 4'800'000'000, false, day},
                                         {home + "/Downloads/Staré", 3'900'000'000, true, day},
                                         {home + "/Downloads/faktury.zip", 1'000'000'000, false, day}};
    map.children[home + "/Pictures"] = {{home + "/Pictures/Photos Library.photoslibrary", 6'100'000'000, false, day}};
    map.largest = {{home + "/Movies/Dovolená 2024.mov", 14'000'000'000, false, day},
                   {home + "/Pictures/Photos Library.photoslibrary", 6'100'000'000, false, day}};
    map.skippedCloud = 2;
    map.unreadable = 1;
    model.setStorage(map);
    model.setDiskTotal(494'384'795'648);
    model.setDiskFree(212'000'000'000);
    // Inside a folder, so the chart's title does not depend on the throw-away home's name.
    model.setStoragePath(home + "/Movies");
    model.setSection(Section::storage);
    QApplication::processEvents();
    return save(window, folder + QStringLiteral("/storage.png"));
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
    const bool ok = windowPicture(folder) && galleryPicture(folder) && duplicatesPicture(folder) &&
                    storagePicture(folder);
    return ok ? 0 : 1;
}
