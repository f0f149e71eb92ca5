// The cleaning road on the whole window over a sandbox home: smart scan,
// review on the cleaning page, untick one finding, remove the rest through
// the plan dialog, and find the moved items in the quarantine with their
// journal records while the unticked one stays where it was. And the start
// page's "Uklidit": while the engine sets the items aside the window goes on
// (the page shows its progress, repaints and takes no second removal), and
// the report and the list found again follow. A cleanup in which one item
// fails reports as a failure, with the engine's reason, and leaves that item
// unticked. And the Trash emptied from the cleaning page after the storage
// page has measured the disk, and a large one emptied with its count. And
// the press that plans, on either page, shows at once that the plan is
// being made and makes one plan only, its indicator moving a few frames a
// second over its own rectangle, and a rescan meanwhile drops that plan.
#include "Controls/BusyBar.h"
#include "Controls/Notices.h"
#include "Controls/PrimaryButton.h"
#include "Controls/RoundButton.h"
#include "Model/Model.h"
#include "Model/WorkPool.h"
#include "Controls/RowList.h"
#include "Pages/Cleaning/CleanView.h"
#include "Pages/Cleaning/FindingRows.h"
#include "Pages/Cleaning/SmartView.h"
#include "Pages/Disk/StorageView.h"
#include "Shell/ContentView.h"
#include "Shell/MainWindow.h"
#include "Shell/PageHost.h"
#include "VelmoraMain/Doubles/DialogButtons.h"
#include "VelmoraMain/Doubles/HeldWorkPool.h"
#include "VelmoraMain/Doubles/ListRows.h"
#include "VelmoraMain/Doubles/TestFacilities.h"
#include "VelmoraMain/Doubles/WindowScan.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

namespace velmora {
namespace {

namespace fs = std::filesystem;

QAbstractButton* buttonWithText(QWidget& root, const QString& text) {
    for (QAbstractButton* button : root.findChildren<QAbstractButton*>())
        if (button->isVisible() && button->text() == text) return button;
    return nullptr;
}

TEST(CleaningWalkThrough, SmartScanReviewUntickConfirmAndReport) {
    auto fixture = std::make_shared<Fixture>();
    const std::string kept = fixture->write("Library/Caches/org.kept.app/cache.db", "keep me");
    const std::string removed = fixture->path("Library/Caches/org.other.tool");
    fixture->write("Library/Caches/org.other.tool/cache.db", "cache");
    test::TestFacilities doubles;
    Model model(fixture, doubles.facilities());
    MainWindow window(model);
    ASSERT_TRUE(test::scanFromStartPage(window, model));
    EXPECT_TRUE(model.selected().contains(removed));
    EXPECT_TRUE(model.selected().contains(fs::path(kept).parent_path().string()));

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* smart = window.findChild<SmartView*>();
    ASSERT_NE(smart, nullptr);
    QAbstractButton* review = buttonWithText(*smart, QStringLiteral("Projít…"));
    ASSERT_NE(review, nullptr) << "the junk card's button comes first";
    QTest::mouseClick(review, Qt::LeftButton);
    EXPECT_EQ(model.section(), Section::clean);

    QApplication::processEvents();
    auto* clean = window.findChild<CleanView*>();
    ASSERT_NE(clean, nullptr);
    const int untick = static_cast<int>(test::texts(*clean->findingList(), FindingRows::pathRole)
                                            .indexOf(QString::fromStdString(fs::path(kept).parent_path().string())));
    ASSERT_GE(untick, 0);
    test::clickRow(*clean->findingList(), untick,
                   [](const QRect& row) { return FindingRowPainter::checkRect(row, nullptr); });
    EXPECT_FALSE(model.selected().contains(fs::path(kept).parent_path().string()));
    const std::size_t chosen = model.selected().size();

    auto* remove = clean->findChild<PrimaryButton*>("clean");
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->text(), QStringLiteral("Odstranit vybrané…"));
    QTest::mouseClick(remove, Qt::LeftButton);
    QMessageBox* dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = window.findChild<QMessageBox*>()) != nullptr; }, 10000));
    EXPECT_EQ(dialog->text().left(10), QStringLiteral("Odstranit "));
    QAbstractButton* confirm = buttonWithText(*dialog, QStringLiteral("Odstranit"));
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.message().has_value() && !model.busy(); }, 20000));
    EXPECT_EQ(model.message(), QStringLiteral("Hotovo: %1 položek.").arg(chosen)) << model.error().value_or("").toStdString();
    EXPECT_FALSE(model.confirmPlan());

    EXPECT_FALSE(fs::exists(removed));
    EXPECT_TRUE(fs::exists(kept)) << "the unticked finding is untouched";
    const auto record = std::ranges::find(model.history(), removed, &LogRecord::originalPath);
    ASSERT_NE(record, model.history().end()) << "the journal holds the move";
    EXPECT_EQ(record->phase, Phase::done);
    ASSERT_TRUE(record->storedPath.has_value());
    EXPECT_TRUE(fs::exists(*record->storedPath + "/cache.db")) << "the item waits in the quarantine";
    EXPECT_TRUE(record->storedPath->starts_with(fixture->dataDir() + "/Quarantine/"));
}

TEST(CleaningWalkThrough, ACleanupWithAFailureReportsItAsOneWithItsReason) {
    auto fixture = std::make_shared<Fixture>();
    const std::string removed = fixture->path("Library/Caches/org.other.tool");
    fixture->write("Library/Caches/org.other.tool/cache.db", "cache");
    const std::string changed = fixture->path("Library/Caches/com.locked.app");
    fixture->write("Library/Caches/com.locked.app/cache.db", "cache");
    test::TestFacilities doubles;
    Model model(fixture, doubles.facilities());
    MainWindow window(model);
    ASSERT_TRUE(test::scanFromStartPage(window, model));
    model.setSection(Section::clean);
    auto* clean = qobject_cast<CleanView*>(window.content().pageHost().currentPage());
    ASSERT_NE(clean, nullptr);
    model.setSelected({removed, changed});

    QTest::mouseClick(clean->findChild<PrimaryButton*>("clean"), Qt::LeftButton);
    QAbstractButton* confirm = test::dialogButton(window, QStringLiteral("Odstranit"));
    ASSERT_NE(confirm, nullptr);
    // Another program puts a new folder in the planned one's place meanwhile
    // (the planned one moved away first, so the newcomer cannot reuse its inode).
    fs::rename(changed, fs::path(fixture->root()) / "moved-away");
    fixture->write("Library/Caches/com.locked.app/cache.db", "new cache");
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return (model.message() || model.error()) && !model.busy(); }, 20000));

    EXPECT_FALSE(fs::exists(removed));
    EXPECT_TRUE(fs::exists(changed + "/cache.db"));
    auto* notices = clean->findChild<Notices*>();
    ASSERT_NE(notices, nullptr);
    EXPECT_FALSE(notices->messageShown()) << "no success banner for a result with a failure";
    EXPECT_TRUE(notices->errorShown());
    EXPECT_EQ(notices->errorText(),
              QStringLiteral("Hotovo: 1 položek. Nepodařilo se 1: com.locked.app (Položka se mezitím změnila)"));
    ASSERT_TRUE(std::ranges::any_of(model.findings(), [&](const Finding& finding) { return finding.path == changed; }))
        << "the folder that stayed is listed again";
    EXPECT_FALSE(model.selected().contains(changed)) << "what failed is not ticked again as if nothing happened";
}

TEST(CleaningWalkThrough, EmptyTheTrashAfterAStorageScan) {
    auto fixture = std::make_shared<Fixture>();
    const std::string archive = fixture->write(".Trash/stary.zip", std::string(3000, 'z'));
    const std::string photos = fixture->path(".Trash/Fotky");
    fixture->write(".Trash/Fotky/a.jpg", std::string(5000, 'a'));
    test::TestFacilities doubles;
    Model model(fixture, doubles.facilities());
    MainWindow window(model);
    ASSERT_TRUE(test::scanFromStartPage(window, model));

    model.setSection(Section::storage);
    auto* storage = qobject_cast<StorageView*>(window.content().pageHost().currentPage());
    ASSERT_NE(storage, nullptr);
    auto* explore = storage->findChild<QPushButton*>(QStringLiteral("scan"));
    ASSERT_NE(explore, nullptr);
    EXPECT_EQ(explore->text(), QStringLiteral("Prozkoumat disk"));
    QTest::mouseClick(explore, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.storage().has_value() && !model.storageBusy(); }, 20000));

    model.setSection(Section::clean);
    auto* clean = qobject_cast<CleanView*>(window.content().pageHost().currentPage());
    ASSERT_NE(clean, nullptr);
    auto* empty = clean->findChild<QPushButton*>(QStringLiteral("emptyTrash"));
    ASSERT_NE(empty, nullptr);
    ASSERT_TRUE(empty->isEnabled());
    QTest::mouseClick(empty, Qt::LeftButton);
    QAbstractButton* confirm = test::dialogButton(window, QStringLiteral("Smazat trvale"));
    ASSERT_NE(confirm, nullptr) << "the Trash dialog with its confirming button";
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return (model.message() || model.error()) && !model.busy(); }, 20000));

    EXPECT_EQ(model.error(), std::nullopt) << model.error()->toStdString();
    EXPECT_EQ(model.message(), QStringLiteral("Hotovo: 2 položek."));
    EXPECT_FALSE(fs::exists(archive));
    EXPECT_FALSE(fs::exists(photos));
    ASSERT_TRUE(model.trash().has_value());
    EXPECT_TRUE(model.trash()->items.empty()) << "the Trash row reads empty";
}

bool showsProgress(QWidget& root) {
    return std::ranges::any_of(root.findChildren<BusyBar*>(), &QWidget::isVisible);
}

// The engine's journal locked as another writer would lock it: the engine
// waits at its first record until release().
class HeldJournal {
public:
    explicit HeldJournal(const std::string& path) : m_fd(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {
        if (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0) release();
    }
    ~HeldJournal() { release(); }
    HeldJournal(const HeldJournal&) = delete;
    HeldJournal& operator=(const HeldJournal&) = delete;

    [[nodiscard]] bool held() const { return m_fd >= 0; }
    void release() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

TEST(CleaningWalkThrough, TidyFromTheStartPageWhileTheWindowGoesOn) {
    auto fixture = std::make_shared<Fixture>();
    const std::string first = fixture->path("Library/Caches/org.first.app");
    const std::string second = fixture->path("Library/Caches/org.second.app");
    fixture->write("Library/Caches/org.first.app/cache.db", "cache");
    fixture->write("Library/Caches/org.second.app/cache.db", "cache");
    test::TestFacilities doubles;
    Model model(fixture, doubles.facilities());
    MainWindow window(model);
    ASSERT_TRUE(test::scanFromStartPage(window, model));
    ASSERT_TRUE(model.selected().contains(first) && model.selected().contains(second));
    const std::size_t chosen = model.selected().size();

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* tidy = window.findChild<RoundButton*>("tidy");
    ASSERT_NE(tidy, nullptr);
    ASSERT_TRUE(tidy->isEnabled());
    QTest::mouseClick(tidy, Qt::LeftButton, {}, tidy->rect().center());
    QAbstractButton* confirm = test::dialogButton(window, QStringLiteral("Odstranit"));
    ASSERT_NE(confirm, nullptr);

    {
        HeldJournal engine(fixture->dataDir() + "/operations.jsonl");
        ASSERT_TRUE(engine.held());
        QTest::mouseClick(confirm, Qt::LeftButton);
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(model.busy()) << "the engine's work waits on a worker, not in the click";
        EXPECT_TRUE(fs::exists(first) && fs::exists(second));
        EXPECT_TRUE(showsProgress(window)) << "the page shows that it works";
        EXPECT_FALSE(window.grab().isNull()) << "the window still paints";
        tidy = window.findChild<RoundButton*>("tidy");
        ASSERT_NE(tidy, nullptr);
        EXPECT_FALSE(tidy->isEnabled()) << "no second removal while one runs";
        engine.release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return model.message().has_value() && !model.busy(); }, 20000));
    }
    EXPECT_EQ(model.message(), QStringLiteral("Hotovo: %1 položek.").arg(chosen)) << model.error().value_or("").toStdString();
    EXPECT_FALSE(fs::exists(first) || fs::exists(second));
    EXPECT_TRUE(std::ranges::none_of(model.findings(), [&](const Finding& finding) {
        return finding.path == first || finding.path == second;
    })) << "the list is the scan's after the cleanup";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(showsProgress(window));
}

// The texts of the shown labels that begin with `start`.
QStringList labelsStartingWith(QWidget& root, const QString& start) {
    QStringList shown;
    for (QLabel* label : root.findChildren<QLabel*>())
        if (label->isVisible() && label->text().startsWith(start)) shown << label->text();
    return shown;
}

// Emptying a Trash of more entries than the engine deletes in one go: the
// Trash row counts how many are gone, from the confirmation on, as History
// counts a permanent deletion, and reads as a Trash again once it is done.
TEST(CleaningWalkThrough, EmptyingTheTrashCountsHowFarItGot) {
    constexpr int kEntries = 501;
    auto fixture = std::make_shared<Fixture>();
    for (int i = 0; i < kEntries; ++i) fixture->write(".Trash/soubor" + std::to_string(i), "x");
    test::TestFacilities doubles;
    Model model(fixture, doubles.facilities());
    MainWindow window(model);
    ASSERT_TRUE(test::scanFromStartPage(window, model));
    model.setSection(Section::clean);
    auto* clean = qobject_cast<CleanView*>(window.content().pageHost().currentPage());
    ASSERT_NE(clean, nullptr);
    QApplication::processEvents();
    const QString counting = QStringLiteral("Mažu trvale");
    QStringList seen;
    bool staleAfterCount = false;
    QObject::connect(&model, &Model::changed, clean, [&] {
        for (const QString& text : labelsStartingWith(*clean, counting))
            if (!seen.contains(text)) seen << text;
        // Once counted, the row never reads as the full Trash confirmed again.
        if (!seen.isEmpty() && labelsStartingWith(*clean, counting).isEmpty() &&
            labelsStartingWith(*clean, QStringLiteral("Koš tohoto Macu: %1").arg(kEntries)).size() == 1)
            staleAfterCount = true;
    });

    QTest::mouseClick(clean->findChild<QPushButton*>(QStringLiteral("emptyTrash")), Qt::LeftButton);
    QAbstractButton* confirm = test::dialogButton(window, QStringLiteral("Smazat trvale"));
    ASSERT_NE(confirm, nullptr);
    {
        HeldJournal engine(fixture->dataDir() + "/operations.jsonl");
        ASSERT_TRUE(engine.held());
        QTest::mouseClick(confirm, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(labelsStartingWith(*clean, counting), QStringList{QStringLiteral("Mažu trvale 0 z %1").arg(kEntries)})
            << "the count shows from the confirmation on";
        engine.release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return model.message().has_value() && !model.busy(); }, 20000));
    }
    EXPECT_EQ(model.message(), QStringLiteral("Hotovo: %1 položek.").arg(kEntries));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Mažu trvale 0 z %1").arg(kEntries),
                                 QStringLiteral("Mažu trvale 500 z %1").arg(kEntries),
                                 QStringLiteral("Mažu trvale %1 z %1").arg(kEntries)}));
    EXPECT_FALSE(staleAfterCount) << "the count stays until the Trash is listed again";
    EXPECT_EQ(labelsStartingWith(*clean, counting), QStringList{}) << "done, the row reads as a Trash again";
    EXPECT_EQ(labelsStartingWith(*clean, QStringLiteral("Koš tohoto Macu")), QStringList{QStringLiteral("Koš tohoto Macu: 0 položek")});
}

// The press that plans the chosen findings, on either page: at once, before
// the plan arrives, the button reads that the plan is being made, takes no
// second press and a progress indicator moves; a second press by any road
// makes no second plan, and the dialog opens once.
struct PlanPress {
    const char* rule;
    Section section;
    const char* button;
    const char* busyLabel;
};

void PrintTo(const PlanPress& press, std::ostream* os) { *os << press.rule; }

class PressToPlan : public ::testing::TestWithParam<PlanPress> {};

TEST_P(PressToPlan, ShowsAtOnceThatThePlanIsMadeAndMakesOne) {
    auto fixture = std::make_shared<Fixture>();
    for (int i = 0; i < 3; ++i)
        fixture->write("Library/Caches/org.example.tool" + std::to_string(i) + "/cache.db", "cache");
    test::TestFacilities doubles;
    Model model(fixture, doubles.facilities());
    MainWindow window(model);
    ASSERT_TRUE(test::scanFromStartPage(window, model));
    model.setSection(GetParam().section);
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto button = [&] {
        for (auto* shown : window.findChildren<QAbstractButton*>(QLatin1String(GetParam().button)))
            if (shown->isVisible()) return shown;
        return static_cast<QAbstractButton*>(nullptr);
    };
    ASSERT_NE(button(), nullptr);
    ASSERT_TRUE(button()->isEnabled());
    int plans = 0;
    QObject::connect(&model, &Model::changed, [&](Model::Field field) { plans += field == Model::Field::plan; });

    test::HeldWorkPool held;
    QTest::mouseClick(button(), Qt::LeftButton, {}, button()->rect().center());
    // Nothing has gone back to the event loop: the plan is still on its way.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(plans, 0);
    ASSERT_NE(button(), nullptr);
    EXPECT_FALSE(button()->isEnabled()) << "no second press";
    EXPECT_EQ(button()->text(), QString::fromUtf8(GetParam().busyLabel));
    EXPECT_TRUE(showsProgress(window)) << "something moves while the plan is made";
    (void)model.prepareClean();  // the other page's button, or a key held down
    held.release();

    ASSERT_NE(test::dialogButton(window, QStringLiteral("Odstranit")), nullptr);
    // Whatever else was planned has come back by now.
    workPool()->waitForDone();
    for (int pass = 0; pass < 3; ++pass) QApplication::processEvents();
    EXPECT_EQ(plans, 1);
    EXPECT_EQ(std::ranges::count_if(window.findChildren<QMessageBox*>(), &QWidget::isVisible), 1);
}

// "Skenovat znovu" pressed while the chosen findings are planned builds a
// new engine, which would refuse the plan on its way: no dialog opens for
// it, and the next press plans the findings found again and removes them.
TEST(CleaningWalkThrough, ARescanWhileThePlanIsMadeDropsThatPlan) {
    auto fixture = std::make_shared<Fixture>();
    const std::string cache = fixture->path("Library/Caches/org.example.tool");
    fixture->write("Library/Caches/org.example.tool/cache.db", "cache");
    test::TestFacilities doubles;
    Model model(fixture, doubles.facilities());
    MainWindow window(model);
    ASSERT_TRUE(test::scanFromStartPage(window, model));
    model.setSection(Section::clean);
    auto* clean = qobject_cast<CleanView*>(window.content().pageHost().currentPage());
    ASSERT_NE(clean, nullptr);
    auto* remove = clean->findChild<PrimaryButton*>("clean");
    auto* rescan = clean->findChild<QPushButton*>("scan");
    ASSERT_TRUE(remove && rescan);
    ASSERT_TRUE(model.selected().contains(cache));
    const auto dialogsShown = [&] { return std::ranges::count_if(window.findChildren<QMessageBox*>(), &QWidget::isVisible); };

    {
        test::HeldWorkPool held;
        QTest::mouseClick(remove, Qt::LeftButton, {}, remove->rect().center());
        ASSERT_TRUE(model.planning());
        QTest::mouseClick(rescan, Qt::LeftButton);
        held.release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return model.scanned() && !model.busy() && !model.planning(); }, 20000));
    }
    // Whatever was on its way has come back by now.
    workPool()->waitForDone();
    for (int pass = 0; pass < 3; ++pass) QApplication::processEvents();
    EXPECT_EQ(dialogsShown(), 0) << "no dialog for the plan of the engine the rescan replaced";
    EXPECT_FALSE(model.confirmPlan());
    EXPECT_EQ(model.error(), std::nullopt) << model.error()->toStdString();

    ASSERT_TRUE(remove->isEnabled()) << "the findings found again can be planned";
    QTest::mouseClick(remove, Qt::LeftButton, {}, remove->rect().center());
    QAbstractButton* confirm = test::dialogButton(window, QStringLiteral("Odstranit"));
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return (model.message() || model.error()) && !model.busy(); }, 20000));
    EXPECT_EQ(model.error(), std::nullopt) << model.error()->toStdString();
    EXPECT_FALSE(fs::exists(cache));
}

// Every paint in the window while installed: the widget and the area it
// painted, in the window's coordinates.
class WindowPaints : public QObject {
public:
    explicit WindowPaints(QWidget& window) : m_window(window) { QApplication::instance()->installEventFilter(this); }
    ~WindowPaints() override { QApplication::instance()->removeEventFilter(this); }
    WindowPaints(const WindowPaints&) = delete;
    WindowPaints& operator=(const WindowPaints&) = delete;

    struct Paint {
        QWidget* widget;
        QRect area;
    };
    std::vector<Paint> paints;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->window() != &m_window) return false;
        const QRect area = static_cast<QPaintEvent*>(event)->rect();
        paints.push_back({widget, QRect(widget->mapTo(&m_window, area.topLeft()), area.size())});
        return false;
    }

private:
    QWidget& m_window;
};

// While the plan is made, the indicator beside "Připravuji…" moves a few
// frames a second, not with the display, and each of its frames paints its
// own rectangle and nothing else of the window: the cores it would spend
// are the plan's. However loaded the machine, frames come no faster.
TEST(CleaningWalkThrough, ThePlanningIndicatorMovesAFewFramesASecondOverItsOwnRectangle) {
    constexpr int kFrames = 4;
    constexpr auto kShortestFrame = std::chrono::milliseconds(125);  // 8 frames a second
    auto fixture = std::make_shared<Fixture>();
    fixture->write("Library/Caches/org.example.tool/cache.db", "cache");
    test::TestFacilities doubles;
    Model model(fixture, doubles.facilities());
    MainWindow window(model);
    ASSERT_TRUE(test::scanFromStartPage(window, model));
    model.setSection(Section::clean);
    auto* clean = qobject_cast<CleanView*>(window.content().pageHost().currentPage());
    ASSERT_NE(clean, nullptr);
    auto* remove = clean->findChild<PrimaryButton*>("clean");
    auto* indicator = clean->findChild<QWidget*>("planning");
    ASSERT_TRUE(remove && indicator);
    for (int pass = 0; pass < 3; ++pass) QApplication::processEvents();

    test::HeldWorkPool held;
    QTest::mouseClick(remove, Qt::LeftButton, {}, remove->rect().center());
    ASSERT_TRUE(indicator->isVisible());
    WindowPaints log(window);
    const auto frames = [&] {
        return std::ranges::count_if(log.paints, [&](const WindowPaints::Paint& paint) { return paint.widget == indicator; });
    };
    // The press's own repaint of the page (the button's new label, the page
    // laid out again) draws the indicator's first frame: the frames that
    // follow are its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames() >= 2; }, 20000));
    log.paints.clear();
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames() >= kFrames; }, 20000));
    const auto elapsed = std::chrono::milliseconds(clock.elapsed());
    held.release();

    // The clock starts somewhere between a frame and the next.
    EXPECT_GE(elapsed, (kFrames - 1) * kShortestFrame) << kFrames << " frames";
    const QRect own(indicator->mapTo(&window, QPoint()), indicator->size());
    for (const WindowPaints::Paint& paint : log.paints)
        EXPECT_TRUE(own.contains(paint.area)) << paint.widget->metaObject()->className() << " "
                                              << paint.widget->objectName().toStdString() << " painted beyond it";
    ASSERT_NE(test::dialogButton(window, QStringLiteral("Odstranit")), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PressToPlan,
    ::testing::Values(PlanPress{"removeSelected", Section::clean, "clean", "Připravuji…"},
                      PlanPress{"tidy", Section::smart, "tidy", "Připravuji"}),
    [](const auto& info) { return std::string(info.param.rule); });

} // namespace
} // namespace velmora
