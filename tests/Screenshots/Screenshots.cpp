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
#include "Pages/Cleaning/SmartView.h"
#include "Pages/Disk/StorageView.h"
#include "Safety/Fixture.h"
#include "Pages/System/SystemPage.h"
#include "Pages/System/UpdatesPage.h"
#include "Pages/Activity/OverviewView.h"
#include "Scanners/DuplicateReport.h"
#include "Shell/ContentView.h"
#include "Services/DesktopWorkspace.h"
#include "Services/DialogFolderPicker.h"
#include "Shell/MainWindow.h"
#include "Shell/PageHost.h"
#include "Shell/QtTranslations.h"
#include "Theme/DarkLook.h"
#include "Theme/SectionColors.h"
#include "Theme/Theme.h"
#include "Theme/WindowBackground.h"
#include "VelmoraMain/Doubles/TestFacilities.h"
#include "VelmoraMain/Doubles/WaitFor.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFont>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QStandardPaths>
#include <QTabBar>
#include <QTextStream>
#include <QThread>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>

#include <chrono>
#include <filesystem>

#include <cstdio>

#include <unistd.h>

using namespace velmora;

namespace {

// Makes a small secondary-coloured label for the gallery. The palette is copied, changed in its
// WindowText role alone and set back, so the other colours stay as they were. Several callers pass
// a null parent, and such a label gets its owner when the layout that holds it is put into a page.
QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(captionFont());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Theme::textSecondary());
    label->setPalette(palette);
    return label;
}

// Renders the widget into a pixmap with grab(), which works for a hidden widget too, and lets the
// .png suffix choose the file format. The folder must exist by then, since a missing one makes the
// save fail. The outcome is printed as well as returned, so a failed picture can be named from the
// output.
bool save(QWidget& widget, const QString& path) {
    const bool saved = widget.grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(path));
    return saved;
}

// A plain function, so it can be handed over wherever a clock is wanted. Sample dates are counted
// back from this value, which keeps the ages on the pages the same on any day the program is run.
Date fixedNow() { return Date{std::chrono::seconds(1'780'000'000)}; }

// A model that reaches nothing outside, in the throw-away home the script sets.
ModelFacilities quietFacilities() {
    // Built on the first call and kept until the program ends, so whatever the returned facilities
    // refer to in it outlives the models. It is shared by all callers, so a picture that needs
    // different doubles changes its own copy of the facilities or keeps a TestFacilities of its
    // own.
    static const test::TestFacilities doubles;
    ModelFacilities facilities = doubles.facilities(QDir::homePath().toStdString());
    facilities.clock = fixedNow;
    return facilities;
}

// The window as it opens, with some figures in the sidebar.
bool windowPicture(const QString& folder) {
    // The model is declared before the window that holds a reference to it, so the window is
    // destroyed first. The other pictures keep the same order.
    Model model(nullptr, quietFacilities());
    MainWindow window(model);
    window.show();
    QApplication::processEvents();
    // The figures are set after the window is up, so they reach it as changes to a live model. The
    // second processEvents() lets the updates they post run before the picture is taken.
    model.setScanned(true);
    model.setExclusions({"/Users/ann/Projekty", "/Users/ann/Fotky", "/Users/ann/Hudba"});
    StorageMap storage;
    storage.setTotal(model.storageRoots().at(0), 48'200'000'000);
    model.setStorage(storage);
    QApplication::processEvents();
    return save(window, folder + QStringLiteral("/window.png"));
}

// Every shared control in its states, on the window's background.
bool galleryPicture(const QString& folder) {
    Model model(nullptr, quietFacilities());
    // Both texts are in the model before Notices is built on it below, so the notices have
    // something to show from the start.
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
    // Gives the button its pressed look without a click, so no clicked signal is involved and the
    // state holds until the picture is taken.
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
    // Two of the values lie outside 0 to 1, to show what the bar does at 1.5 and -0.2. Values
    // above 0.5 take the warning colour, so 0.75 and 1.5 get it while 0.3 and -0.2 get the accent.
    // The captions are written with the default locale that main() sets, so 0.3 reads "0,3".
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
        // Each section takes one column, with its icon in row 0 and its caption in row 1. The
        // caption keeps just the first word of the title, as section() with 0, 0 returns the text
        // before the first space, or the whole title if it has none. That keeps the columns narrow
        // enough for one row.
        icons->addWidget(new GlossyIcon(std::string(symbol(section)), sectionColors(section)), 0, column, Qt::AlignCenter);
        icons->addWidget(caption(title(section).section(QLatin1Char(' '), 0, 0), nullptr), 1, column, Qt::AlignCenter);
        ++column;
    }
    page->addContent(icons);

    auto* sizes = new QHBoxLayout;
    // The sizes cover zero, one, a small count, the last values below a thousand and below a
    // million, larger amounts and a negative one, which are the places where number, unit or sign
    // can change.
    sizes->setSpacing(18);
    for (std::int64_t bytes : {0LL, 1LL, 3LL, 999LL, 1'500LL, 999'999LL, 12'345'678LL, 1'234'567'890LL, -2'500'000LL})
        sizes->addWidget(caption(byteText(bytes), nullptr));
    sizes->addStretch(1);
    page->addContent(sizes);

    background.show();
    // The layouts and first paints are posted as events, so they are run here before the widget is
    // grabbed.
    QApplication::processEvents();
    return save(background, folder + QStringLiteral("/controls.png"));
}

// The smart-scan page in its three states and the cleaning page, over a
// sandbox home with a few findings: one to review, one whose application runs.
bool cleaningPictures(const QString& folder) {
    // The model works over this sandbox instead of the home folder, so the scan below finds what
    // the Fixture holds plus the three files written here. Their paths are relative to the
    // sandbox, and their lengths of 2.4 MB, 800 kB and 120 kB are real bytes on disk.
    auto fixture = std::make_shared<Fixture>();
    fixture->write("Library/Caches/org.other.tool/cache.db", std::string(2'400'000, 'c'));
    fixture->write(".cache/modely/model.bin", std::string(800'000, 'm'));
    fixture->write(".Trash/stary.zip", std::string(120'000, 'z'));
    // Separate from the doubles in quietFacilities(), because the list of running applications is
    // changed on it. Changing the shared one would put this application into other pictures too.
    static test::TestFacilities doubles;
    RunningApplication example;
    example.pid = 4242;
    example.name = "Example";
    example.bundleIdentifier = "com.example.app";
    example.bytes = 356'000'000;
    // Assigned, not appended, so the list holds this one application however often the function is
    // called.
    doubles.workspace->running = {example};
    ModelFacilities facilities = doubles.facilities();
    facilities.clock = fixedNow;
    Model model(fixture, facilities);
    MainWindow window(model);
    // The loop below runs events until the launch sequence is over, so the first picture shows a
    // settled window. WaitForMoreEvents lets the thread sleep between events instead of spinning.
    // The loop has no time limit and ends only when launchFinished() turns true.
    window.show();
    while (!window.launchFinished()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
    bool ok = save(window, folder + QStringLiteral("/smart-intro.png"));

    // The scan is a task, and waitFor() carries it to its end before going on. The events it
    // posted for the window are run afterwards, so the summary shows the finished result.
    test::waitFor(model.scan());
    QApplication::processEvents();
    // The save stands before "&& ok" so that it runs even after an earlier failure. If
    // smart-intro.png could not be written, smart-summary.png is still tried, and the function
    // still returns false in the end.
    ok = save(window, folder + QStringLiteral("/smart-summary.png")) && ok;
    // Found by type in the window's tree of children. If there is no such view, the detail picture
    // is not written, because "smart &&" stops before save(), and the result is false. The
    // cleaning page below is pictured all the same.
    auto* smart = window.findChild<SmartView*>();
    if (smart) smart->setDetail(true);
    QApplication::processEvents();
    ok = smart && save(window, folder + QStringLiteral("/smart-detail.png")) && ok;

    model.setSection(Section::clean);
    QApplication::processEvents();
    return save(window, folder + QStringLiteral("/clean.png")) && ok;
}

// The window's content showing one section, without the launch sequence,
// so nothing is built in the home the model names.
bool sectionPicture(Model& model, Section section, const QString& path) {
    // Holds everything built here and is destroyed on return, together with the ContentView that
    // refers to the caller's model. A caller can therefore change the model and call again, as
    // selfTestPictures() does, and get a new view each time.
    WindowBackground background;
    background.resize(1080, 700);
    auto* fill = new QVBoxLayout(&background);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(new ContentView(model));
    // Set once the ContentView exists, so the view switches to the section through the model, the
    // same way it would follow a later change.
    model.setSection(section);
    background.show();
    QApplication::processEvents();
    return save(background, path);
}

// A home that exists nowhere: the pages below only show its paths.
ModelFacilities namedHome() {
    // Starts from the quiet facilities and replaces just the home. It returns a copy, so the home
    // of the other pictures is not affected.
    ModelFacilities facilities = quietFacilities();
    facilities.home = "/home/ann";
    return facilities;
}

// Four items set aside in a sandbox, one of them since deleted by hand.
// A stored item is told from a newcomer by being born before its record, so
// the records here carry a fixed day years after any run, not fixedNow().
Date historyNow() { return fixedNow() + std::chrono::hours(24 * 365 * 10); }

// Goes through a real cleanup in the sandbox instead of making records up: prepare a plan, execute
// it, read the log, delete one stored file and let the model check what is left. The page thus
// shows paths and states that come from the same code as in use.
bool historyPicture(const QString& folder) {
    auto sandbox = std::make_shared<Fixture>();
    ModelFacilities facilities = quietFacilities();
    // The model gets the same clock as the core below. With fixedNow() here, the records would lie
    // ten years ahead of the model's present.
    facilities.clock = historyNow;
    Model model(sandbox, facilities);
    auto core = sandbox->core(Mode::live, {}, nullptr, historyNow);
    // Turns a path relative to the sandbox into a cleanup request. The reason text is the same for
    // all four, so they differ in path and destination alone.
    const auto request = [&](const char* relative, Destination destination) {
        return CleanupRequest{sandbox->path(relative), "Mezipaměť", destination, std::nullopt};
    };
    // Nothing was written into the sandbox beforehand, so these four paths must be among those a
    // new Fixture already holds. Two go to the quarantine and two to the Trash, so the page shows
    // both destinations.
    const CleanupPlan plan = core->prepare({request("Library/Caches/com.example.app", Destination::quarantine),
                                            request("Library/Logs/Example", Destination::quarantine),
                                            request("Downloads/instalace.dmg", Destination::trash),
                                            request("Downloads/film.crdownload", Destination::trash)});
    // An error on any item ends the function without a picture, since a history with fewer items
    // would still look plausible. The false makes the whole program report failure.
    for (const ItemResult& result : core->execute(plan, false))
        if (result.error) return false;
    // Read after execute(), when the moves are in the log. It is a copy of the records, so
    // deleting a stored file below leaves its record in place, still naming a path where nothing
    // is left.
    std::vector<LogRecord> history = core->log().current();
    for (const LogRecord& record : history)
        if (record.originalPath.ends_with("film.crdownload")) std::filesystem::remove(*record.storedPath);
    // The order matters: the file must be gone and the history set before recheckStored() runs, as
    // it checks the model's records against what is on disk. Run earlier, it would find the
    // deleted item still there.
    model.setHistory(std::move(history));
    // Waited for to the end, so the picture cannot show the records before their check is
    // finished.
    test::waitFor(model.recheckStored());
    model.setMessage(QStringLiteral("Obnoveno."));
    return sectionPicture(model, Section::history, folder + QStringLiteral("/history.png"));
}

bool exclusionsPicture(const QString& folder) {
    Model model(nullptr, namedHome());
    // The last path has accents, spaces and an ampersand. Qt reads an ampersand as a shortcut mark
    // in some widget texts, where it would vanish or underline the next letter, so the picture
    // shows whether the path comes out whole.
    model.setExclusions({"/home/ann/Downloads/Smlouvy", "/home/ann/Library/Caches/com.example.keep",
                         "/home/ann/Projekty/Žluťoučký kůň & spol"});
    return sectionPicture(model, Section::exclusions, folder + QStringLiteral("/exclusions.png"));
}

bool protectionPicture(const QString& folder) {
    Model model(nullptr, namedHome());
    model.setExclusions({"/home/ann/Projekty"});
    return sectionPicture(model, Section::protection, folder + QStringLiteral("/protection.png"));
}

// A Trash that takes nothing, so the self-test has failures to show.
class FullTrash : public Trashing {
public:
    // Throws for any item without touching it or looking at its arguments, so each move to this
    // Trash ends in an error while the file stays where it was.
    TrashedItem trash(const std::string&, const FileIdentity&, const EntryMark&) const override {
        throw SafetyError::system("Koš je plný.");
    }
};

// The self-test after a real run, and after a run whose Trash takes nothing.
bool selfTestPictures(const QString& folder) {
    // The home named here does not exist, which the self-test can bear because its engine is given
    // a Fixture as its sandbox, as the function set below shows.
    Model model(nullptr, namedHome());
    test::waitFor(model.runSelfTest());
    // A failure here ends the function, so test-failed.png is not written either. Otherwise the
    // model is kept, and the second run differs from the first by the engine it is given.
    if (!sectionPicture(model, Section::test, folder + QStringLiteral("/test.png"))) return false;
    // The model calls this with the sandbox to get the core it tests. FullTrash goes in as the
    // core's Trash, so steps that move something there fail, while the rest of the core is the
    // real one working live in the sandbox.
    model.setSelfTestEngine([](const Fixture& sandbox) {
        return sandbox.core(Mode::live, {}, std::make_shared<FullTrash>(), fixedNow);
    });
    test::waitFor(model.runSelfTest());
    return sectionPicture(model, Section::test, folder + QStringLiteral("/test-failed.png"));
}

// A page alone on the window's background, at the page area's size. It is
// rendered without being shown, so a page that loads when shown keeps the
// fixture data and reaches nothing outside.
bool pagePicture(QWidget* page, const QString& path) {
    // Lives on the stack and takes over the page, so the page is deleted with it on return.
    // Callers pass a page fresh from new and must not keep or delete the pointer. Their model is
    // declared outside this call and so outlives the page.
    WindowBackground background;
    background.resize(860, 640);
    auto* fill = new QVBoxLayout(&background);
    fill->setContentsMargins(0, 0, 0, 0);
    page->setParent(&background);
    fill->addWidget(page);
    // No events are processed before this save, unlike in sectionPicture(). The page must have its
    // content ready from its constructor, and grab() brings the layout up to date by itself.
    return save(background, path);
}

// Fills the fields the pictures need and leaves the others at their defaults. An empty owner
// stands for an item with no known application, as in the orphans below, and disabled has to be
// asked for.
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
    // The page depends on the helper's state, so it is set, like the items and the history, before
    // SystemPage is built. The page is not shown and no events run, so changes made afterwards
    // might not reach the picture.
    model.setHelper(HelperState::on);
    model.setSystemItems({
        systemItem("/Library/LaunchDaemons/com.oldvendor.updater.plist", Zone::daemons, Kind::orphan, 4'096, {}, true),
        systemItem("/Library/PrivilegedHelperTools/com.oldvendor.helper", Zone::tools, Kind::orphan, 1'250'000),
        systemItem("/Library/LaunchDaemons/com.zephyr.sync.plist", Zone::daemons, Kind::owned, 4'096, "Zephyr"),
        systemItem("/Library/Caches/com.zephyr.app", Zone::caches, Kind::cache, 48'300'000),
        systemItem("/Library/Logs/DiagnosticReports", Zone::logs, Kind::cache, 2'400'000),
    });
    // Selection goes by path, so this text must be the same as the path of an item in the list
    // above, here the cache of 48.3 MB.
    model.setSelectedSystem({"/Library/Caches/com.zephyr.app"});
    LogRecord held;
    held.phase = Phase::done;
    held.originalPath = "/Library/Caches/com.oldvendor.cache";
    // A little more than a day before the model's present, so the entry does not fall on the same
    // day.
    held.date = fixedNow() - std::chrono::hours(26);
    held.bytes = 12'800'000;
    // Copied once phase and date are set, so both records share them. Path and size are then
    // replaced, which leaves the two entries different in just those fields.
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
    // The last two fields belong to particular sources: a number goes with the App Store entries
    // and a name with the Homebrew one, and the others leave both empty. The unknown status
    // carries the sentence that explains why no version could be checked.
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
    // The time of the check is the model's own present, so the page has a finished check to report
    // and its age does not depend on the day of the run.
    model.setUpdatesChecked(fixedNow());
    return pagePicture(new UpdatesPage(model), folder + QStringLiteral("/updates.png"));
}

// The duplicates page after a search, one copy of the first group selected
// and a copy in a protected folder locked.
bool duplicatesPicture(const QString& folder) {
    Model model(nullptr, quietFacilities());
    MainWindow window(model);
    window.show();
    QApplication::processEvents();
    const std::string home = model.home();
    // Forty days back, so the copies, at most 60 hours younger than this, all lie well before the
    // model's present.
    const Date day = fixedNow() - std::chrono::hours(24 * 40);
    model.setDupFolders({home + "/Downloads", home + "/Documents/Archiv"});
    DuplicateReport report;
    report.scanned = 1284;
    report.skippedPackages = 3;
    report.unreadable = 1;
    // Each copy takes its length in whole blocks of 4 KiB.
    const auto copy = [](std::string path, std::uint64_t inode, Date modified, std::int64_t length) {
        // Adding 4095 before the whole-number division rounds up to the next block. For the
        // invoice, 2'400'000 bytes need 586 blocks, which is 2'400'256 bytes. The movie's
        // 734'003'200 is exactly 179'200 blocks and stays as it is. Each copy gets its own inode
        // number, so none looks like a hard link to another.
        return DuplicateFile{std::move(path), {1, inode}, modified, (length + 4095) / 4096 * 4096};
    };
    // The lengths fall from group to group, and the groups are added in that order, largest first.
    // In the third group all copies have the same date, so the picture also covers copies that
    // time cannot tell apart.
    constexpr std::int64_t kMovie = 734'003'200, kImage = 48'500'000, kInvoice = 2'400'000;
    report.groups.push_back({std::string(64, 'c'), kMovie,
                             {copy(home + "/Downloads/Dovolená 2024.mov", 11, day, kMovie),
                              copy(home + "/Documents/Archiv/Dovolená 2024.mov", 12, day + std::chrono::hours(30), kMovie),
                              copy(home + "/Downloads/Dovolená 2024 (1).mov", 13, day + std::chrono::hours(60), kMovie)}});
    report.groups.push_back({std::string(64, 'b'), kImage,
                             {copy(home + "/Downloads/instalace.dmg", 21, day, kImage),
                              copy(home + "/Downloads/Staré/instalace.dmg", 22, day + std::chrono::hours(5), kImage)}});
    report.groups.push_back({std::string(64, 'a'), kInvoice,
                             {copy(home + "/Downloads/faktura-03.pdf", 31, day, kInvoice),
                              copy(home + "/Downloads/Pošta/faktura-03.pdf", 32, day, kInvoice),
                              copy(home + "/Downloads/Pošta/faktura-03 kopie.pdf", 33, day, kInvoice)}});
    model.setDuplicates(report);
    // The paths must match copies in the report exactly. Each group keeps at least one copy
    // unselected: two in the first, both in the second and two in the third, as a selection on
    // this page has to leave something behind.
    model.setDupSelected({home + "/Downloads/Dovolená 2024 (1).mov", home + "/Downloads/Pošta/faktura-03.pdf"});
    model.setSection(Section::duplicates);
    QApplication::processEvents();
    return save(window, folder + QStringLiteral("/duplicates.png"));
}

// The duplicates page before a search: one folder chosen, no report yet.
bool duplicatesEmptyPicture(const QString& folder) {
    Model model(nullptr, quietFacilities());
    MainWindow window(model);
    window.show();
    QApplication::processEvents();
    // Just the folder is set and setDuplicates() is not called, which is what makes this the page
    // before a search.
    model.setDupFolders({model.home() + "/Downloads"});
    model.setSection(Section::duplicates);
    QApplication::processEvents();
    return save(window, folder + QStringLiteral("/duplicates-empty.png"));
}

// The duplicates page's folder chooser as "Vybrat složky…" opens it: Qt's
// own dialog in Czech, in the home folder, confirmed with "Vybrat".
bool folderPickerPicture(const QString& folder) {
    // The dialog shows the home's path, so the home has a fixed name here.
    const QString home = QDir::tempPath() + QStringLiteral("/sorvanto-screenshots/ann");
    // Clears what an interrupted run may have left, as an extra folder there would show up in the
    // dialog's list.
    QDir(home).removeRecursively();
    ModelFacilities facilities = quietFacilities();
    // Replaces the test double with the picker that opens a real QFileDialog. The copy from
    // quietFacilities() is changed, so other pictures keep the double.
    facilities.folderPicker = std::make_shared<DialogFolderPicker>();
    facilities.home = home.toStdString();
    Model model(nullptr, facilities);
    const char* const names[] = {"Desktop", "Documents", "Downloads", "Hudba", "Obrázky", "Projekty", "Videa"};
    // mkpath() also creates missing parents, so the first name brings the home folder itself into
    // being. The names are UTF-8 text and are decoded as such, which "Obrázky" needs.
    for (const char* name : names) QDir(home).mkpath(QString::fromUtf8(name));
    MainWindow window(model);
    window.show();
    model.setSection(Section::duplicates);
    QApplication::processEvents();
    // The task starts at once and runs until it has to wait for the user's choice, so the dialog
    // is already there when this line returns. The task is kept in a variable because it is
    // finished further down, after the dialog is closed.
    QCoro::Task<> choosing = model.chooseDupFolders(&window);
    // The window was given as the parent, so the dialog is among its children and can be found by
    // type.
    QFileDialog* dialog = window.findChild<QFileDialog*>();
    if (dialog == nullptr) {
        std::printf("FAILED no folder chooser opened\n");
        return false;
    }
    dialog->resize(760, 480);
    // The dialog lists the folder from a thread of its own.
    const auto* list = dialog->findChild<QAbstractItemView*>(QStringLiteral("treeView"));
    // Waits until the list has all seven folders, but five seconds at most. Events must be run in
    // the loop, as the rows arrive in this thread through them, and the short sleep leaves time to
    // the reading thread. Without a list of that name the loop is skipped, and after the time
    // limit the picture is taken with the rows there are.
    QElapsedTimer waited;
    waited.start();
    while (list && list->model()->rowCount(list->rootIndex()) < static_cast<int>(std::size(names)) &&
           waited.elapsed() < 5000) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    // One more round lets the view lay out the rows that ended the wait.
    QApplication::processEvents();
    const bool saved = save(*dialog, folder + QStringLiteral("/folder-picker.png"));
    // Closing the dialog is what lets the waiting task go on. Without it waitFor() would have
    // nothing to wait for but a user. The task has to end here, while the model and the window it
    // works with still exist.
    dialog->reject();
    test::waitFor(std::move(choosing));
    // Removes the parent folder too, not just the home inside it, so nothing stays in the
    // temporary folder.
    QDir(QDir::tempPath() + QStringLiteral("/sorvanto-screenshots")).removeRecursively();
    return saved;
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
    // Totals and children are set separately and need not add up. The entries of Movies, 14 + 8 +
    // 1.5 + 0.6 GB, give exactly its 24.1 GB, while those of Library give 14.4 of 14.9 GB, so the
    // picture covers both a folder fully accounted for and one with a rest.
    map.setTotal(home, 61'400'000'000);
    map.setTotal(apps, 23'800'000'000);
    // Each entry is a path, its bytes, whether it is a folder, and its date. A folder's size here
    // must agree with its own list of children below, as the chart and the list draw on both.
    map.setChildren(home, {{home + "/Movies", 24'100'000'000, true, day},    {home + "/Library", 14'900'000'000, true, day},
                          {home + "/Downloads", 9'700'000'000, true, day},  {home + "/Pictures", 6'200'000'000, true, day},
                          {home + "/Documents", 3'900'000'000, true, day},  {home + "/Projekty", 1'800'000'000, true, day},
                          {home + "/Music", 700'000'000, true, day},        {home + "/.cache", 90'000'000, true, day},
                          {home + "/poznámky.txt", 40'000, false, day}});
    map.setChildren(home + "/Movies", {{home + "/Movies/Dovolená 2024.mov", 14'000'000'000, false, day},
                                      {home + "/Movies/Projekty", 8'000'000'000, true, day},
                                      {home + "/Movies/ukázka.mp4", 1'500'000'000, false, day},
                                      {home + "/Movies/Záběry", 600'000'000, true, day}});
    map.setChildren(home + "/Movies/Záběry", {{home + "/Movies/Záběry/A001.mov", 350'000'000, false, day},
                                             {home + "/Movies/Záběry/A002.mov", 250'000'000, false, day}});
    map.setChildren(home + "/Movies/Projekty", {{home + "/Movies/Projekty/střih.mov", 5'000'000'000, false, day},
                                               {home + "/Movies/Projekty/zvuk", 3'000'000'000, true, day}});
    map.setChildren(home + "/Movies/Projekty/zvuk", {{home + "/Movies/Projekty/zvuk/mix.wav", 2'000'000'000, false, day},
                                                    {home + "/Movies/Projekty/zvuk/hlas.wav", 900'000'000, false, day}});
    map.setChildren(home + "/Library", {{home + "/Library/Caches", 8'400'000'000, true, day},
                                       {home + "/Library/Application Support", 6'000'000'000, true, day}});
    map.setChildren(home + "/Downloads", {{home + "/Downloads/instalace.dmg", 4'800'000'000, false, day},
                                         {home + "/Downloads/Staré", 3'900'000'000, true, day},
                                         {home + "/Downloads/faktury.zip", 1'000'000'000, false, day}});
    map.setChildren(home + "/Pictures", {{home + "/Pictures/Photos Library.photoslibrary", 6'100'000'000, false, day}});
    // Far longer than the other paths, so its row shows what the list does with a text that does
    // not fit. It is used in the list of largest items alone and has no place in the folder tree
    // above.
    const std::string backup = home + "/Dokumenty/Archiv/2019/Zálohy telefonu a tabletu/celá záloha telefonu a "
                                      "tabletu před výměnou baterie a opravou displeje.tar";
    // Written in falling order of size, from 14 GB to 410 MB, with folders as well as files and
    // one item from outside the home.
    map.largest = {{home + "/Movies/Dovolená 2024.mov", 14'000'000'000, false, day},
                   {home + "/Pictures/Photos Library.photoslibrary", 6'100'000'000, false, day},
                   {home + "/Movies/Projekty/střih.mov", 5'000'000'000, false, day},
                   {home + "/Downloads/instalace.dmg", 4'800'000'000, false, day},
                   {apps + "/Kancelář.app", 2'600'000'000, false, day},
                   {home + "/Movies/Projekty/zvuk/mix.wav", 2'000'000'000, false, day},
                   {home + "/Movies/ukázka.mp4", 1'500'000'000, false, day},
                   {home + "/Downloads/faktury.zip", 1'000'000'000, false, day},
                   {backup, 940'000'000, false, day},
                   {home + "/Projekty/sestavení", 720'000'000, true, day},
                   {home + "/Library/Caches/prohlížeč/data", 410'000'000, true, day}};
    map.skippedCloud = 2;
    map.unreadable = 1;
    model.setStorage(map);
    // Made-up figures for the whole disk, so the picture does not depend on the machine it is
    // rendered on. With 212 GB free, about 282.4 GB count as used, far more than the two scanned
    // roots hold.
    model.setDiskTotal(494'384'795'648);
    model.setDiskFree(212'000'000'000);
    // Inside a folder, so the chart's title does not depend on the throw-away home's name.
    model.setStoragePath(home + "/Movies");
    model.setSection(Section::storage);
    QApplication::processEvents();
    bool saved = save(window, folder + QStringLiteral("/storage.png"));
    // The same scan on the tab of the largest files.
    window.findChild<StorageView*>()->findChild<QTabBar*>()->setCurrentIndex(1);
    QApplication::processEvents();
    // Saved first and combined afterwards, so this picture is tried even if storage.png failed.
    saved = save(window, folder + QStringLiteral("/storage-largest.png")) && saved;
    return saved;
}

// The activity pages: figures of a made-up Mac, a played process table and
// played launchctl, so the pictures repeat.
SystemStats activitySample(std::uint32_t busy, std::uint32_t idle) {
    // Makes one sample of the machine's figures. The memory figures are the same in each sample,
    // so two samples differ just in the processor ticks, given here as a busy and an idle count
    // with the other two at zero.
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

// Answers in place of the system's tools, so no process is started and the output is the same each
// time. The result is an exit code with the text the tool would print. The full path of the tool
// is compared, so a bare "ps" would not be answered.
RunResult playedTools(const std::string& executable, const std::vector<std::string>& arguments) {
    if (executable == "/bin/ps") {
        // The user's rows carry the user id the pictures are rendered as.
        const std::string user = std::to_string(::getuid());
        // The system rows need a user id other than the one running the program. That is 0, except
        // under root, where 0 is the user's own id and 88 is taken.
        const std::string system = ::getuid() == 0 ? "88" : "0";
        return {0, "  412 " + user + "  38,2  912000 /Applications/Editor.app/Contents/MacOS/Editor\n"
                   "  388 " + user + "  12.5  420000 /Applications/Mail.app/Contents/MacOS/Mail\n"
                   "    1 " + system + "   0.4   12000 /sbin/launchd\n"
                   "   97 " + system + "   6.1  260000 /usr/libexec/WindowServer\n"
                   "  533 " + user + "   3.0  180000 /usr/libexec/photoanalysisd\n"
                   "  601 " + user + "   0.0   40000 /usr/bin/ssh-agent\n"};
    }
    // The check for an empty list comes first, as arguments[0] may not be read without it.
    if (executable == "/bin/launchctl" && !arguments.empty() && arguments[0] == "print-disabled")
        return {0, "disabled services = {\n\t\"com.example.updater\" => disabled\n}\n"};
    if (executable == "/bin/launchctl" && !arguments.empty() && arguments[0] == "list")
        return {0, "PID\tStatus\tLabel\n733\t0\tcom.example.sync\n"};
    // Any other command fails and says which tool was asked for, so a page that starts using a new
    // tool shows a failure instead of quietly reaching the real one.
    return {-1, executable + ": not played"};
}

// Builds a launchd property list by joining text. Label and program go in unchanged, so they must
// contain no XML markup characters. KeepAlive is left out when not wanted, not written as false,
// while RunAtLoad is in each one.
std::string launchPlist(const std::string& label, const std::string& program, bool keepAlive) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Label</key><string>" +
           label + "</string><key>Program</key><string>" + program + "</string><key>RunAtLoad</key><true/>" +
           (keepAlive ? "<key>KeepAlive</key><true/>" : "") + "</dict></plist>\n";
}

// Ready-made values whose paths are never read here, so the files need not exist. This differs
// from loginItemsPicture(), which writes real property lists for the model to load.
std::vector<StartupItem> activityStartup() {
    StartupItem sync{"/Users/ann/Library/LaunchAgents/com.example.sync.plist", "com.example.sync",
                     "/Applications/Sync.app/Contents/MacOS/syncd", StartupItem::Scope::user, true, true};
    StartupItem gone{"/Users/ann/Library/LaunchAgents/com.example.gone.plist", "com.example.gone",
                     "/usr/local/bin/gone", StartupItem::Scope::user, true, false, true};
    return {sync, gone};
}

bool activityPage(Section section, std::shared_ptr<Fixture> fixture, std::vector<StartupItem> startup,
                  const QString& path, const std::function<void(Model&, MainWindow&)>& arrange,
                  ProcessRunner runner = playedTools) {
    // Shared by all calls of this function, but its list of running applications is assigned anew
    // each time. The process numbers 412 and 388 are those of the Editor and Mail rows in
    // playedTools(), so the two sources describe the same applications.
    static test::TestFacilities doubles;
    doubles.workspace->running = {RunningApplication{412, "Editor", "/Applications/Editor.app",
                                                     "/Applications/Editor.app/Contents/MacOS/Editor",
                                                     "com.example.editor", 912'000'000},
                                  RunningApplication{388, "Mail", "/Applications/Mail.app",
                                                     "/Applications/Mail.app/Contents/MacOS/Mail", "com.apple.mail",
                                                     420'000'000}};
    ModelFacilities facilities = doubles.facilities(QDir::homePath().toStdString());
    facilities.clock = fixedNow;
    facilities.runner = std::move(runner);
    Model model(std::move(fixture), facilities);
    // Processor load follows from the difference between two samples, as ticks only count up.
    // Between this one and the one the source returns, busy grows by 230 and idle by 770, so 230
    // of 1000 ticks are busy and the load is 23 %. Later samples from the source are all equal.
    model.setStats(activitySample(1000, 1000));
    model.setStatsSource([] { return activitySample(1230, 1770); });
    MainWindow window(model);
    window.show();
    while (!window.launchFinished()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Known before the page opens, so the overview does not load them itself.
    model.setStartup(startup);
    model.setSection(section);
    QApplication::processEvents();
    // Called once the section's page is open, because overviewPicture() looks for the current page
    // of the window in it.
    arrange(model, window);
    // Gives work that finishes in several steps, such as answers from the runner, a chance to
    // reach the page. Each round ends when no events are left or after about 20 ms, so this takes
    // 0.4 s at most and is often much shorter.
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
        // The first storage root is used as the home and the second, further down, as the
        // applications. The three named folders take 21 + 38 + 9 = 68 GB of the home's 148 GB, so
        // 80 GB remain for everything else in it.
        const std::string home = model.storageRoots().at(0);
        storage.setTotal(home, 148'000'000'000);
        storage.setTotal(home + "/Documents", 21'000'000'000);
        storage.setTotal(home + "/Pictures", 38'000'000'000);
        storage.setTotal(home + "/Music", 9'000'000'000);
        storage.setTotal(model.storageRoots().at(1), 34'000'000'000);
        model.setStorage(storage);
        LogRecord done;
        done.phase = Phase::done;
        // Counted from the model's own clock, which activityPage() sets to fixedNow(), so the last
        // cleanup is 30 hours old in each run.
        done.date = model.now() - std::chrono::hours(30);
        model.setHistory({done});
        // The cast gives null if another page is open, and then the picture is saved without these
        // figures. They are set on the page itself and after it has opened, so the disk of the
        // machine that renders the picture does not show.
        auto* page = qobject_cast<OverviewView*>(window.content().pageHost().currentPage());
        if (page) page->showDisk(OverviewView::Disk{QStringLiteral("Macintosh HD"), 494'000'000'000, 182'500'000'000});
    });
}

bool monitorPicture(const QString& folder) {
    // Nothing needs arranging, as the page lives from the played process table and the two samples
    // that activityPage() supplies.
    return activityPage(Section::monitor, nullptr, activityStartup(), folder + QStringLiteral("/monitor.png"),
                        [](Model&, MainWindow&) {});
}

// launchctl as the login items page meets it: the sync agent runs until it
// is switched off, and switching keeps its state.
struct PlayedLaunchctl {
    // Held for the whole of each call, so calls from different threads cannot read the set while
    // another changes it.
    std::mutex mutex;
    // Labels switched off so far. The set is sorted and free of duplicates, so print-disabled
    // lists them in the same order each time and disabling a label twice changes nothing.
    std::set<std::string> disabled;

    RunResult operator()(const std::string& executable, const std::vector<std::string>& arguments) {
        std::lock_guard lock(mutex);
        // Anything but launchctl with a verb goes on to playedTools(), so the process table is
        // still answered. That function takes no lock, so calling it with the mutex held cannot
        // block.
        if (executable != "/bin/launchctl" || arguments.empty()) return playedTools(executable, arguments);
        const std::string& verb = arguments[0];
        if (verb == "print-disabled") {
            std::string out = "disabled services = {\n";
            for (const std::string& label : disabled) out += "\t\"" + label + "\" => disabled\n";
            return {0, out + "}\n"};
        }
        // The sync agent is the one job ever listed, with process 733, until its label is in the
        // set. After that just the heading line remains, which reads as nothing running.
        if (verb == "list")
            return {0, disabled.contains("com.example.sync") ? "PID\tStatus\tLabel\n"
                                                               : "PID\tStatus\tLabel\n733\t0\tcom.example.sync\n"};
        if ((verb == "enable" || verb == "disable") && arguments.size() == 2) {
            // The target names a domain before the label, as in gui/501/com.example.sync, and the
            // text after the last slash is the label. Without a slash rfind() returns npos, adding
            // 1 gives 0, and the whole argument is taken.
            const std::string label = arguments[1].substr(arguments[1].rfind('/') + 1);
            if (verb == "enable") disabled.erase(label);
            else disabled.insert(label);
        }
        // Enable, disable and verbs not handled above all succeed with no output. A verb that
        // stops a job therefore changes nothing by itself here; the list changes through disable
        // alone.
        return {0, ""};
    }
};

// The page after the running sync agent was switched off on it.
bool loginItemsPicture(const QString& folder) {
    auto fixture = std::make_shared<Fixture>();
    // These are real files, since loadStartup() is to read them from the sandbox. They differ in
    // what the page has to tell apart: an agent kept alive, one run at login, one whose program
    // does not exist and one with an Apple label.
    fixture->write("Library/LaunchAgents/com.example.sync.plist",
                   launchPlist("com.example.sync", "/bin/sh", true));
    fixture->write("Library/LaunchAgents/com.example.updater.plist",
                   launchPlist("com.example.updater", "/bin/true", false));
    fixture->write("Library/LaunchAgents/com.example.gone.plist",
                   launchPlist("com.example.gone", "/usr/local/bin/gone-helper", false));
    fixture->write("Library/LaunchAgents/com.apple.notes.sync.plist",
                   launchPlist("com.apple.notes.sync", "/bin/true", false));
    std::filesystem::create_directories(fixture->root() + "/Library/LaunchDaemons");
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the model reads it.
    std::ofstream(fixture->root() + "/Library/LaunchDaemons/com.example.helper.plist")
        << launchPlist("com.example.helper", "/bin/true", true);
    // Shared, because a function object may be copied and a mutex cannot be. All copies of the
    // runner then work on one set of disabled labels, so what one call switches off the next one
    // reports.
    auto launchctl = std::make_shared<PlayedLaunchctl>();
    return activityPage(
        Section::startup, fixture, {}, folder + QStringLiteral("/login-items.png"),
        [](Model& model, MainWindow&) {
            // The list passed to activityPage() was empty, so the items have to be loaded before
            // the sync agent can be looked up by its label.
            test::waitFor(model.loadStartup());
            for (const StartupItem& item : model.startup())
                if (item.label == "com.example.sync") test::waitFor(model.setStartup(item, false));
        },
        [launchctl](const std::string& executable, const std::vector<std::string>& arguments) {
            return (*launchctl)(executable, arguments);
        });
}


// The path is built before the name is moved, and the bundle id afterwards from app.name, as the
// parameter no longer holds the text by then. "Písař" gives /Applications/Písař.app and
// cz.ukazka.Písař. A negative daysAgo leaves lastUsed unset, while 3 puts it 72 hours before
// fixedNow().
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
    // Covers the three sources of an application and, with -1, one with no known last use.
    model.setInstalled({sampleApp("Fotolab", "3.2.1", "App Store", 1'840'000'000, 12),
                        sampleApp("Kalkulačka Pro", "1.0", "Mimo App Store", 24'500'000, -1),
                        sampleApp("Písař", "2.4", "Homebrew", 312'000'000, 3),
                        sampleApp("Zvukovna", "5.0.2", "Mimo App Store", 96'000'000, 40)});
    model.setSection(Section::apps);
    QApplication::processEvents();
    // Must be the path sampleApp() made from the name, as the application is picked by path. The
    // related files and system parts below carry its bundle id, cz.ukazka.Písař.
    model.setPickedApp("/Applications/Písař.app");
    model.setRelated({{home + "/Library/Caches/cz.ukazka.Písař", "Mezipaměť aplikace", true, 48'000'000},
                      {home + "/Library/Preferences/cz.ukazka.Písař.plist", "Nastavení aplikace", true, 4'200},
                      {home + "/Library/Application Support/cz.ukazka.Písař", "Data aplikace (můžou v nich být tvoje soubory)",
                       false, 120'000'000}});
    // Ticks the cache and the preferences, the two entries marked true above. The application
    // data, marked false because it may hold the user's own files, stays unticked.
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
    // One application that has nothing to do with either leftover group, so both groups belong to
    // applications that are not installed.
    model.setInstalled({sampleApp("Písař", "2.4", "Homebrew", 312'000'000, 3)});
    model.setOrphans({Orphan{"org.zanikla", {{home + "/Library/Caches/org.zanikla.kreslic", "Po aplikaci „kreslic“, která už na Macu není", false, 220'000'000},
                                              {home + "/Library/Preferences/org.zanikla.kreslic.plist", "Po aplikaci „kreslic“, která už na Macu není", false, 3'100}}},
                      Orphan{"net.stara", {{home + "/Library/Application Support/net.stara.prehravac", "Po aplikaci „prehravac“, která už na Macu není", false, 14'000'000}}}});
    model.setSection(Section::orphans);
    QApplication::processEvents();
    // Chosen by path, and one of the two files in the first group, so the picture shows that group
    // partly ticked.
    model.setSelectedOrphans({home + "/Library/Caches/org.zanikla.kreslic"});
    QApplication::processEvents();
    return save(window, folder + QStringLiteral("/orphans.png"));
}

} // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin while QApplication is constructed, so this has to come before
    // it. It replaces any value from the environment, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Becomes what a plain QLocale() returns, so the numbers written with it follow Czech rules
    // whatever the environment says.
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia));
    // Built before the arguments are counted, because Qt removes the options it knows from argc
    // and argv. What is left must be the program name and the folder.
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    installQtTranslations(app);
    // The icon folders of the system's data locations are added to Qt's own search paths, not put
    // in their place. The paths and the theme name are set before any window is built, so the
    // first icon looked up already comes from Adwaita.
    QStringList iconPaths = QIcon::themeSearchPaths();
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        iconPaths << data + QStringLiteral("/icons");
    QIcon::setThemeSearchPaths(iconPaths);
    QIcon::setThemeName(QStringLiteral("Adwaita"));
    applyDarkLook(app);

    const QString folder = QString::fromLocal8Bit(argv[1]);
    // Also creates missing parents and does not mind a folder that exists. It must come before the
    // first picture, as saving does not create folders.
    QDir().mkpath(folder);
    // Within one line a failure skips the pictures after it, but each later line calls its own
    // pictures before it looks at ok. If windowPicture() fails, galleryPicture() is skipped while
    // cleaningPictures() still runs, and ok stays false to the end.
    bool ok = windowPicture(folder) && galleryPicture(folder);
    ok = cleaningPictures(folder) && ok;
    ok = historyPicture(folder) && exclusionsPicture(folder) && protectionPicture(folder) && selfTestPictures(folder) && ok;
    ok = systemPicture(folder) && updatesPicture(folder) && ok;
    ok = duplicatesPicture(folder) && folderPickerPicture(folder) && storagePicture(folder) && ok;
    ok = duplicatesEmptyPicture(folder) && ok;
    ok = overviewPicture(folder) && monitorPicture(folder) && loginItemsPicture(folder) && ok;
    ok = appsPicture(folder) && orphansPicture(folder) && ok;
    // A single picture that failed makes the result 1, which differs from the 2 for a wrong call.
    return ok ? 0 : 1;
}
