// The duplicates road on the whole window, in the sandbox's home: choose two
// folders, search, keep one copy of a group, confirm the plan dialog, and
// find the other copies in the sandbox's Trash while the kept one is untouched.
#include "Controls/RowList.h"
#include "Model/Model.h"
#include "Pages/Disk/DuplicateRows.h"
#include "Shell/ContentView.h"
#include "Shell/MainWindow.h"
#include "Shell/PageHost.h"
#include "VelmoraMain/Doubles/DialogButtons.h"
#include "VelmoraMain/Doubles/ListRows.h"
#include "VelmoraMain/Doubles/TestFacilities.h"
#include "VelmoraMain/Doubles/WindowScan.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace velmora {
namespace {

namespace fs = std::filesystem;

std::string contentOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(DuplicatesWalkThrough, KeepsOneCopyAndMovesTheOthersToTheSandboxTrash) {
    auto fixture = std::make_shared<Fixture>();
    const std::string content(1'200'000, 'd');  // above the default smallest size
    const std::string kept = fixture->write("Downloads/Older/report.pdf", content);
    const std::string second = fixture->write("Downloads/Newer/report.pdf", content);
    const std::string third = fixture->write("Downloads/Newer/report copy.pdf", content);
    fixture->write("Downloads/Newer/other.pdf", std::string(1'200'000, 'o'));
    // The copy written first is the oldest, and the oldest is listed first.
    fs::last_write_time(kept, fs::last_write_time(kept) - std::chrono::hours(48));

    test::TestFacilities doubles;
    Model model(fixture, doubles.facilities());
    MainWindow window(model);
    ASSERT_TRUE(test::showLaunched(window));
    model.setSection(Section::duplicates);
    QWidget* page = window.content().pageHost().currentPage();
    ASSERT_NE(page, nullptr);

    doubles.folderPicker->answer = {fixture->path("Downloads/Older"), fixture->path("Downloads/Newer")};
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

    QTest::mouseClick(page->findChild<QAbstractButton*>(QStringLiteral("trash")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.confirmPlan(); }, 20000))
        << model.error().value_or(QString()).toStdString();
    QAbstractButton* remove = test::dialogButton(window, QStringLiteral("Odstranit"));
    ASSERT_NE(remove, nullptr) << "the plan dialog with its confirming button";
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

} // namespace
} // namespace velmora
