// The duplicates road on the whole window, in the sandbox's home: choose two
// folders, search, keep one copy of a group, confirm the plan dialog, and
// find the other copies in the sandbox's Trash while the kept one is untouched;
// and the size the page offers to free is the size the dialog asks about.
#include "Controls/ByteText.h"
#include "Controls/RowList.h"
#include "Controls/SelectionSummary.h"
#include "Model/Model.h"
#include "Pages/Disk/DuplicateRows.h"
#include "Shell/ContentView.h"
#include "Shell/MainWindow.h"
#include "Shell/PageHost.h"
#include "Shell/Sidebar.h"
#include "Safety/LogRecord.h"
#include "VelmoraMain/Doubles/DialogButtons.h"
#include "VelmoraMain/Doubles/ListRows.h"
#include "VelmoraMain/Doubles/TestFacilities.h"
#include "VelmoraMain/Doubles/WindowScan.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

namespace velmora {
namespace {

namespace fs = std::filesystem;

std::string contentOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The whole window over the sandbox's home, launched and on the duplicates
// page; `page` is that page, or nothing when the launch did not finish.
struct DuplicatesWindow {
    explicit DuplicatesWindow(std::shared_ptr<Fixture> fixture) : model(std::move(fixture), doubles.facilities()) {
        if (!test::showLaunched(window)) return;
        model.setSection(Section::duplicates);
        page = window.content().pageHost().currentPage();
    }

    // Presses the page's "trash" and, once the plan's dialog is open, its
    // button `text`; nothing when no dialog opens or it has no such button.
    QAbstractButton* planDialogButton(const QString& text) {
        QTest::mouseClick(page->findChild<QAbstractButton*>(QStringLiteral("trash")), Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return model.confirmPlan(); }, 20000)) return nullptr;
        return test::dialogButton(window, text);
    }

    test::TestFacilities doubles;
    Model model;
    MainWindow window{model};
    QWidget* page = nullptr;
};

TEST(DuplicatesWalkThrough, KeepsOneCopyAndMovesTheOthersToTheSandboxTrash) {
    auto fixture = std::make_shared<Fixture>();
    const std::string content(1'200'000, 'd');  // above the default smallest size
    const std::string kept = fixture->write("Downloads/Older/report.pdf", content);
    const std::string second = fixture->write("Downloads/Newer/report.pdf", content);
    const std::string third = fixture->write("Downloads/Newer/report copy.pdf", content);
    fixture->write("Downloads/Newer/other.pdf", std::string(1'200'000, 'o'));
    // The copy written first is the oldest, and the oldest is listed first.
    fs::last_write_time(kept, fs::last_write_time(kept) - std::chrono::hours(48));

    DuplicatesWindow opened(fixture);
    ASSERT_NE(opened.page, nullptr);
    Model& model = opened.model;
    QWidget* page = opened.page;

    opened.doubles.folderPicker->answer = {fixture->path("Downloads/Older"), fixture->path("Downloads/Newer")};
    QTest::mouseClick(page->findChild<QAbstractButton*>(QStringLiteral("chooseFolders")), Qt::LeftButton);
    ASSERT_EQ(model.dupFolders().size(), 2u);
    auto* search = page->findChild<QAbstractButton*>(QStringLiteral("search"));
    ASSERT_TRUE(search->isEnabled());
    QTest::mouseClick(search, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.dupBusy(); }, 20000));
    ASSERT_TRUE(model.duplicates());
    ASSERT_EQ(model.duplicates()->groups.size(), 1u);
    ASSERT_EQ(model.duplicates()->groups[0].files.size(), 3u);
    EXPECT_EQ(model.duplicates()->groups[0].files[0].path, kept);

    QApplication::processEvents();  // the new rows are shown by the event loop
    auto* list = page->findChild<RowListView*>(QStringLiteral("groups"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->model()->rowCount(), 4) << "the group's header and its three copies";
    const auto switchOf = [list](const QRect& row) { return DuplicateRowPainter::switchRect(row, list); };
    test::clickRow(*list, 2, switchOf);
    test::clickRow(*list, 3, switchOf);
    EXPECT_FALSE(list->model()->index(1, 0).data(DuplicateRows::enabledRole).toBool()) << "the last unselected copy";
    ASSERT_EQ(model.dupSelected(), (Model::Paths{second, third}));

    QAbstractButton* remove = opened.planDialogButton(QStringLiteral("Odstranit"));
    ASSERT_NE(remove, nullptr) << "the plan dialog with its confirming button; "
                               << model.error().value_or(QString()).toStdString();
    QTest::mouseClick(remove, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.message() && model.message()->startsWith("Hotovo"); }, 20000))
        << model.error().value_or(QString()).toStdString();

    EXPECT_EQ(contentOf(kept), content) << "the kept copy is untouched";
    EXPECT_FALSE(fs::exists(second));
    EXPECT_FALSE(fs::exists(third));
    std::vector<std::string> trashed;
    for (const auto& entry : fs::directory_iterator(fixture->trash())) {
        // The sandbox's trasher puts the operation's id before each name.
        const std::string name = entry.path().filename().string();
        trashed.push_back(name.substr(name.find('-', 36) + 1));
        EXPECT_EQ(contentOf(entry.path()), content);
    }
    std::ranges::sort(trashed);
    EXPECT_EQ(trashed, (std::vector<std::string>{"report copy.pdf", "report.pdf"}));
    EXPECT_TRUE(model.dupSelected().empty());
    EXPECT_TRUE(model.duplicates()->groups.empty()) << "a group left with one copy disappears";
}

// Copies with a hole: each is 3 MB long and takes a tenth of that on disk,
// so a size read from the lengths and one read from the disk tell apart.
// With all copies but one chosen, the summary's extra copies, the sidebar's
// badge, "K uvolnění" and the dialog name one size.
TEST(DuplicatesWalkThrough, ThePageItsBadgeAndItsDialogSizeTheSelectionAlike) {
    auto fixture = std::make_shared<Fixture>();
    constexpr std::uintmax_t kLength = 3'000'000;
    std::vector<std::string> copies;
    for (const char* name : {"Downloads/disk.img", "Downloads/Old/disk.img", "Downloads/Old/disk copy.img"}) {
        copies.push_back(fixture->write(name, std::string(300'000, 'd')));
        fs::resize_file(copies.back(), kLength);
    }
    const auto allocated = [](const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0);
        return static_cast<std::int64_t>(st.st_blocks) * 512;
    };

    DuplicatesWindow opened(fixture);
    ASSERT_NE(opened.page, nullptr);
    Model& model = opened.model;
    QWidget* page = opened.page;
    opened.doubles.folderPicker->answer = {fixture->path("Downloads")};
    QTest::mouseClick(page->findChild<QAbstractButton*>(QStringLiteral("chooseFolders")), Qt::LeftButton);
    QTest::mouseClick(page->findChild<QAbstractButton*>(QStringLiteral("search")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.dupBusy(); }, 20000));
    ASSERT_TRUE(model.duplicates());
    ASSERT_EQ(model.duplicates()->groups.size(), 1u);
    ASSERT_EQ(model.duplicates()->groups[0].files.size(), 3u);

    QApplication::processEvents();
    auto* list = page->findChild<RowListView*>(QStringLiteral("groups"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->model()->rowCount(), 4);
    const auto switchOf = [list](const QRect& row) { return DuplicateRowPainter::switchRect(row, list); };
    test::clickRow(*list, 2, switchOf);
    test::clickRow(*list, 3, switchOf);
    ASSERT_EQ(model.dupSelected().size(), 2u);
    std::int64_t onDisk = 0;
    for (const std::string& path : model.dupSelected()) onDisk += allocated(path);
    const QString size = byteText(onDisk);
    ASSERT_NE(size, byteText(2 * static_cast<std::int64_t>(kLength))) << "the fixture's copies take less than their length";

    auto* summary = page->findChild<SelectionSummary*>();
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->bytesText(), size) << "the page: K uvolnění";
    auto* counters = page->findChild<QLabel*>(QStringLiteral("counters"));
    ASSERT_NE(counters, nullptr);
    EXPECT_TRUE(counters->text().contains(QStringLiteral("kopie navíc zabírají až %1.").arg(size))) << counters->text().toStdString();
    EXPECT_EQ(opened.window.content().sidebar().shownBadge(Section::duplicates), size) << "the sidebar's badge";
    EXPECT_TRUE(list->model()->index(0, 0).data().toString().startsWith(QStringLiteral("3× %1 · ").arg(byteText(allocated(copies[0])))))
        << "the group's header: " << list->model()->index(0, 0).data().toString().toStdString();

    QAbstractButton* cancel = opened.planDialogButton(QStringLiteral("Zrušit"));
    ASSERT_NE(cancel, nullptr) << model.error().value_or(QString()).toStdString();
    auto* dialog = qobject_cast<QMessageBox*>(cancel->window());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->text(), QStringLiteral("Odstranit 2 položek (%1)?").arg(size)) << "the dialog";
    QTest::mouseClick(cancel, Qt::LeftButton);
}

// A copy whose file has another name in the searched folder (a hard link
// the group does not list, since the names of one file are one copy) keeps
// its data when it goes. Its row says so and takes no tick; the copy that
// does free space goes, and the page, its badge, the dialog and History
// count that copy alone. A second search finds nothing: the other name and
// the moved one were one file, so the group does not come back.
TEST(DuplicatesWalkThrough, ACopyWhoseDataStaysUnderAnotherNameFreesNothingAndTheGroupStaysSettled) {
    auto fixture = std::make_shared<Fixture>();
    const std::string content(1'500'000, 'h');
    const std::string single = fixture->write("Downloads/Music/song.flac", content);
    const std::string linked = fixture->write("Downloads/Backup/song.flac", content);
    fs::create_directories(fixture->path("Downloads/Backup/Old"));
    const std::string otherName = fixture->path("Downloads/Backup/Old/song.flac");
    fs::create_hard_link(linked, otherName);
    fs::last_write_time(single, fs::last_write_time(single) - std::chrono::hours(48));
    const auto allocated = [](const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0);
        return static_cast<std::int64_t>(st.st_blocks) * 512;
    };
    const std::int64_t freed = allocated(single);

    DuplicatesWindow opened(fixture);
    ASSERT_NE(opened.page, nullptr);
    Model& model = opened.model;
    QWidget* page = opened.page;
    opened.doubles.folderPicker->answer = {fixture->path("Downloads")};
    QTest::mouseClick(page->findChild<QAbstractButton*>(QStringLiteral("chooseFolders")), Qt::LeftButton);
    auto* search = page->findChild<QAbstractButton*>(QStringLiteral("search"));
    QTest::mouseClick(search, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.dupBusy(); }, 20000));
    ASSERT_TRUE(model.duplicates());
    ASSERT_EQ(model.duplicates()->groups.size(), 1u);
    ASSERT_EQ(model.duplicates()->groups[0].files.size(), 2u) << "the two names of one file are one copy";
    const std::string shownLinked = model.duplicates()->groups[0].files[1].path;
    ASSERT_TRUE(shownLinked == linked || shownLinked == otherName) << shownLinked;

    QApplication::processEvents();
    auto* list = page->findChild<RowListView*>(QStringLiteral("groups"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->model()->rowCount(), 3);
    const QString stays = QStringLiteral("Data zůstávají pod jiným názvem.");
    EXPECT_TRUE(list->model()->index(2, 0).data(DuplicateRows::detailRole).toString().endsWith(stays))
        << list->model()->index(2, 0).data(DuplicateRows::detailRole).toString().toStdString();
    EXPECT_FALSE(list->model()->index(1, 0).data(DuplicateRows::detailRole).toString().contains(stays));
    const QString size = byteText(freed);
    EXPECT_EQ(opened.window.content().sidebar().shownBadge(Section::duplicates), size) << "the sidebar's badge";

    const auto switchOf = [list](const QRect& row) { return DuplicateRowPainter::switchRect(row, list); };
    test::clickRow(*list, 2, switchOf);
    EXPECT_TRUE(model.dupSelected().empty()) << "moving that name would free nothing";
    EXPECT_EQ(list->model()->index(2, 0).data(DuplicateRows::switchTipRole).toString(), stays);
    test::clickRow(*list, 1, switchOf);
    EXPECT_EQ(model.dupSelected(), Model::Paths{single});
    auto* summary = page->findChild<SelectionSummary*>();
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->bytesText(), size) << "K uvolnění";

    QAbstractButton* remove = opened.planDialogButton(QStringLiteral("Odstranit"));
    ASSERT_NE(remove, nullptr) << model.error().value_or(QString()).toStdString();
    auto* dialog = qobject_cast<QMessageBox*>(remove->window());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->text(), QStringLiteral("Odstranit 1 položek (%1)?").arg(size)) << "the dialog";
    QTest::mouseClick(remove, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.message() && model.message()->startsWith("Hotovo"); }, 20000))
        << model.error().value_or(QString()).toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return std::ranges::any_of(model.history(), [](const LogRecord& r) { return r.phase == Phase::done; });
    }, 20000));
    for (const LogRecord& record : model.history())
        EXPECT_EQ(record.bytes, record.originalPath == single ? freed : 0) << "History: " << record.originalPath;
    EXPECT_TRUE(model.duplicates()->groups.empty()) << "the group is settled";
    EXPECT_TRUE(contentOf(linked) == content && contentOf(otherName) == content) << "both names of the kept file";

    QTest::mouseClick(search, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.dupBusy(); }, 20000));
    ASSERT_TRUE(model.duplicates());
    EXPECT_TRUE(model.duplicates()->groups.empty()) << "the settled group does not come back";
}

// A folder chip's remove throws the report away with the folder. One Tab
// from "Do koše…" reaches it, so a key pressed there asks first, with
// "Zrušit" as the default; without a report there is nothing to lose and
// the folder goes at once.
TEST(DuplicatesWalkThrough, AFolderChipsRemoveAsksBeforeItThrowsTheReportAway) {
    auto fixture = std::make_shared<Fixture>();
    fixture->write("Downloads/a.bin", std::string(1'200'000, 'c'));
    fixture->write("Downloads/b.bin", std::string(1'200'000, 'c'));
    DuplicatesWindow opened(fixture);
    ASSERT_NE(opened.page, nullptr);
    Model& model = opened.model;
    QWidget* page = opened.page;
    opened.doubles.folderPicker->answer = {fixture->path("Downloads"), fixture->path("Desktop")};
    QTest::mouseClick(page->findChild<QAbstractButton*>(QStringLiteral("chooseFolders")), Qt::LeftButton);
    QTest::mouseClick(page->findChild<QAbstractButton*>(QStringLiteral("search")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.dupBusy(); }, 20000));
    ASSERT_TRUE(model.duplicates());
    ASSERT_EQ(model.duplicates()->groups.size(), 1u);

    const DuplicateGroup& group = model.duplicates()->groups[0];
    model.setDuplicateSelected(group, group.files[1].path, true);
    opened.window.activateWindow();
    QApplication::processEvents();
    auto* trash = page->findChild<QAbstractButton*>(QStringLiteral("trash"));
    ASSERT_TRUE(trash->isEnabled());
    trash->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* chip = QApplication::focusWidget();
    ASSERT_NE(chip, nullptr);
    ASSERT_EQ(chip->objectName(), QStringLiteral("removeFolder"));
    QTest::keyClick(chip, Qt::Key_Space);
    EXPECT_TRUE(model.duplicates()) << "a key on the remove button keeps the report until the user agrees";
    QAbstractButton* cancel = test::dialogButton(opened.window, QStringLiteral("Zrušit"));
    ASSERT_NE(cancel, nullptr) << "the question";
    auto* dialog = qobject_cast<QMessageBox*>(cancel->window());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->text(), QStringLiteral("Odebrat složku \u201E~/Downloads\u201C?"));
    EXPECT_EQ(dialog->informativeText(), QStringLiteral("Výsledek hledání se tím zahodí."));
    EXPECT_EQ(dialog->defaultButton(), cancel);
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isVisible(); }));
    EXPECT_EQ(model.dupFolders().size(), 2u);
    ASSERT_TRUE(model.duplicates()) << "Zrušit keeps the report";
    EXPECT_EQ(model.duplicates()->groups.size(), 1u);

    QTest::mouseClick(chip, Qt::LeftButton);
    QAbstractButton* agree = test::dialogButton(opened.window, QStringLiteral("Odebrat"));
    ASSERT_NE(agree, nullptr);
    QTest::mouseClick(agree, Qt::LeftButton);
    EXPECT_EQ(model.dupFolders(), std::vector<std::string>{fixture->path("Desktop")});
    EXPECT_FALSE(model.duplicates());

    QApplication::processEvents();
    auto* last = page->findChild<QAbstractButton*>(QStringLiteral("removeFolder"));
    ASSERT_NE(last, nullptr);
    QTest::mouseClick(last, Qt::LeftButton);
    EXPECT_TRUE(model.dupFolders().empty()) << "no report to lose: no question";
    QApplication::processEvents();
    EXPECT_TRUE(std::ranges::none_of(opened.window.findChildren<QMessageBox*>(), &QWidget::isVisible));
}

} // namespace
} // namespace velmora
