// The leftovers road on the whole window: while an application bundle names
// no identifier, "Zbytky" from the sidebar, "Najít zbytky", and the page says
// that the leftovers are held back and which application holds them, the
// sidebar marks the page; once the bundle is gone, the next search offers
// the leftovers again. With no application installed at all, a removed
// leftover leaves the page, its tick and the sidebar's count.
#include "Controls/PrimaryButton.h"
#include "Controls/RowList.h"
#include "Model/Model.h"
#include "Pages/Apps/FileRows.h"
#include "Pages/Apps/OrphansView.h"
#include "Shell/ContentView.h"
#include "Shell/MainWindow.h"
#include "Shell/PageHost.h"
#include "Shell/Sidebar.h"
#include "Shell/SidebarRow.h"
#include "Model/WorkPool.h"
#include "VelmoraMain/Doubles/DialogButtons.h"
#include "VelmoraMain/Doubles/ListRows.h"
#include "VelmoraMain/Doubles/PlantedApps.h"
#include "VelmoraMain/Doubles/TestFacilities.h"
#include "VelmoraMain/Doubles/WindowScan.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace velmora {
namespace {

// The texts of the page's labels that a user sees now.
QStringList shownTexts(const QWidget& page) {
    QStringList texts;
    for (const QLabel* label : page.findChildren<QLabel*>())
        if (label->isVisibleTo(&page) && !label->text().isEmpty()) texts << label->text();
    return texts;
}

// Presses the page's search button and waits for the model to be idle. False means the button is
// missing or disabled, or the search did not end in 20 seconds. The wait tests its condition at
// once, so it relies on the click itself making the model busy.
bool searchAgain(OrphansView& page, const Model& model) {
    auto* find = page.findChild<QPushButton*>(QStringLiteral("find"));
    if (!find || !find->isEnabled()) return false;
    QTest::mouseClick(find, Qt::LeftButton);
    return QTest::qWaitFor([&] { return !model.busy(); }, 20000);
}

TEST(OrphansWalkThrough, ABundleWithoutIdentifierHoldsTheLeftoversBackAndIsNamed) {
    auto fixture = std::make_shared<Fixture>();
    // One application with an identifier stands beside the broken one, so the leftovers are held
    // back because of a single bundle and not because the catalog is empty.
    test::plantApp(fixture->applications(), "Prohlížeč", "cz.pisar.viewer");
    const fs::path broken = fs::path(fixture->applications()) / "Studio Pro.app";
    fs::create_directories(broken / "Contents/MacOS");  // a download cut short: no Info.plist
    // The two planted files share one identifier that belongs to no planted application. They
    // later form one group with two entries.
    const std::string cache = test::plantFile(*fixture, "Library/Caches/org.zanikla.kreslic/k.bin",
                                              std::string(40000, 'k'));
    test::plantFile(*fixture, "Library/Preferences/org.zanikla.kreslic.plist", "<plist/>");

    test::TestFacilities doubles;
    Model model(fixture, doubles.facilities());
    MainWindow window(model);
    ASSERT_TRUE(test::showLaunched(window));

    Sidebar& sidebar = window.content().sidebar();
    // The page is reached by its sidebar row, as a user would, so the row's click handling is part
    // of the test.
    QTest::mouseClick(sidebar.row(Section::orphans), Qt::LeftButton);
    auto* page = qobject_cast<OrphansView*>(window.content().pageHost().currentPage());
    ASSERT_NE(page, nullptr);
    // The bundle without Info.plist still counts as installed, hence two and not one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.busy() && model.installed().size() == 2; }, 20000))
        << "showing the page loads the catalog";
    ASSERT_TRUE(searchAgain(*page, model)) << "Najít zbytky";

    auto* list = page->findChild<RowListView*>(QStringLiteral("orphans"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(model.unidentifiedApps(), std::vector<std::string>{broken.string()});
    EXPECT_EQ(list->model()->rowCount(), 0) << "nothing is offered while any entry might be the bundle's data";
    // A snapshot of the labels at this moment. The helper below searches only this copy, so the
    // check after the second search reads the page again.
    const QStringList texts = shownTexts(*page);
    const auto says = [&](const QString& part) {
        return std::ranges::any_of(texts, [&](const QString& text) { return text.contains(part); });
    };
    EXPECT_TRUE(says(QStringLiteral("Zbytky zatím nenabízím: u aplikace „Studio Pro“ nejde zjistit identifikátor")))
        << texts.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(says(QString::fromStdString(broken.string()))) << "the bundle's place, to find it by";
    // The mark takes the place where the size of the leftovers stands otherwise.
    EXPECT_EQ(sidebar.shownBadge(Section::orphans), QStringLiteral("!")) << "the page asks to be looked at";

    // The user removes the broken bundle and searches again: the leftovers are offered.
    fs::remove_all(broken);
    ASSERT_TRUE(searchAgain(*page, model));
    EXPECT_FALSE(shownTexts(*page).join(QStringLiteral(" | ")).contains(QStringLiteral("nenabízím")))
        << "the notice is gone";
    ASSERT_EQ(model.orphans().size(), 1u);
    EXPECT_EQ(list->model()->rowCount(), 3) << "the group's header and its two files";
    // The offered entry is the folder named by the identifier, not the file planted inside it.
    EXPECT_EQ(model.orphans()[0].files.at(0).path, fs::path(cache).parent_path().string());
    EXPECT_NE(sidebar.shownBadge(Section::orphans), QStringLiteral("!"));
    EXPECT_TRUE(sidebar.shownBadge(Section::orphans).has_value()) << "the size of the leftovers";

    // Workers are finished first, then the model's busy state, then events still queued, so that
    // nothing reaches the window or model after they are destroyed at the end of the test.
    workPool()->waitForDone();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.busy(); }, 10000));
    QCoreApplication::processEvents();
}

// No Applications folder: the catalog reads no application, and the plan
// that removed a leftover must still be followed by the leftovers' list.
TEST(OrphansWalkThrough, WithNoApplicationARemovedLeftoverLeavesThePage) {
    auto fixture = std::make_shared<Fixture>();
    // The fixture comes with this folder, so it has to be removed for the catalog to have nothing
    // to read.
    fs::remove_all(fixture->applications());
    // A single cache folder this time, so the page shows one group with one entry, which makes two
    // rows.
    const std::string cache = test::plantFile(*fixture, "Library/Caches/org.zanikla.kreslic/k.bin",
                                              std::string(40000, 'k'));

    test::TestFacilities doubles;
    Model model(fixture, doubles.facilities());
    MainWindow window(model);
    ASSERT_TRUE(test::showLaunched(window));
    Sidebar& sidebar = window.content().sidebar();
    QTest::mouseClick(sidebar.row(Section::orphans), Qt::LeftButton);
    auto* page = qobject_cast<OrphansView*>(window.content().pageHost().currentPage());
    ASSERT_NE(page, nullptr);
    // The catalog stays empty here, so the arrival of the leftover is what marks the end of the
    // load, not the number of applications.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.busy() && model.orphans().size() == 1; }, 20000))
        << "showing the page finds the leftover";
    EXPECT_TRUE(model.installed().empty());

    auto* list = page->findChild<RowListView*>(QStringLiteral("orphans"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->model()->rowCount(), 2) << "the group's header and its folder";
    // Row 0 is the group's header; the tick box of the folder is on row 1.
    test::clickRow(*list, 1, [list](const QRect& rect) { return FileRowPainter::checkRect(rect, list); });
    ASSERT_EQ(model.selectedOrphans().size(), 1u);
    EXPECT_TRUE(sidebar.shownBadge(Section::orphans).has_value()) << "the leftover's size";

    auto* remove = page->findChild<PrimaryButton*>(QStringLiteral("remove"));
    ASSERT_NE(remove, nullptr);
    QTest::mouseClick(remove, Qt::LeftButton);
    // The dialog's button is looked up by its label, and a null result means the plan dialog did
    // not open or has no such button.
    QAbstractButton* confirm = test::dialogButton(window, QStringLiteral("Odstranit"));
    ASSERT_NE(confirm, nullptr) << "the plan dialog";
    confirm->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.message() && !model.busy(); }, 20000))
        << model.error().value_or(QString()).toStdString();
    // The folder counts as one item, however many files it holds.
    EXPECT_EQ(model.message(), QStringLiteral("Hotovo: 1 položek."));
    EXPECT_FALSE(fs::exists(fs::path(cache).parent_path())) << "the leftover went to the quarantine";

    // A separate wait, because the message can be set before the list of leftovers has been read
    // again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.busy() && model.orphans().empty(); }, 20000))
        << "the list follows the removal";
    EXPECT_EQ(list->model()->rowCount(), 0);
    // The path must leave the selection together with the list. A tick left behind would keep the
    // button enabled for an entry that no longer exists.
    EXPECT_TRUE(model.selectedOrphans().empty());
    EXPECT_FALSE(remove->isEnabled()) << "nothing is left to remove again";
    EXPECT_FALSE(sidebar.shownBadge(Section::orphans).has_value()) << "nor counted";

    workPool()->waitForDone();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.busy(); }, 10000));
    QCoreApplication::processEvents();
}

} // namespace
} // namespace velmora
