// The sidebar: arrow keys across the groups without wrap-around, clicks,
// and the badges it reads from the model.
#include "Model/Model.h"
#include "Scanners/DuplicateReport.h"
#include "Shell/Sidebar.h"
#include "Shell/SidebarRow.h"
#include "VelmoraMain/Doubles/TestFacilities.h"

#include <QTest>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Sets the status alone and leaves the other fields at their defaults, since the badge check below
// tells updates apart by status.
AppUpdate updateWith(AppUpdate::Status status) {
    AppUpdate update;
    update.status = std::move(status);
    return update;
}

// Each key press is checked through model.section(), so the test covers the way from key to model
// as well as the row shown as selected. Between the runs setSection() moves the starting point,
// which the next key must count from.
TEST(Sidebar, ArrowKeysFollowTheOrderAndStopAtBothEnds) {
    test::TestFacilities doubles;
    Model model(nullptr, doubles.facilities("/nonexistent/home"));
    Sidebar sidebar(model);
    sidebar.show();
    sidebar.setFocus();

    // Asserted rather than expected, because front() and back() below are undefined on an empty
    // order.
    ASSERT_EQ(Sidebar::order().size(), 15u);
    EXPECT_EQ(Sidebar::order().front(), Section::smart);
    EXPECT_EQ(Sidebar::order().back(), Section::history);

    // With no section set, keys count from the first row: Up must leave the value absent instead
    // of writing Section::smart, and Down goes one step on, to Section::clean.
    model.setSection(std::nullopt);
    EXPECT_TRUE(sidebar.shownSelected(Section::smart)) << "absent counts as the smart-scan page";
    QTest::keyClick(&sidebar, Qt::Key_Up);
    EXPECT_EQ(model.section(), std::nullopt) << "up on the first row changes nothing";
    QTest::keyClick(&sidebar, Qt::Key_Down);
    EXPECT_EQ(model.section(), Section::clean);
    EXPECT_TRUE(sidebar.shownSelected(Section::clean));
    EXPECT_FALSE(sidebar.shownSelected(Section::smart));

    model.setSection(Section::storage);
    QTest::keyClick(&sidebar, Qt::Key_Down);
    EXPECT_EQ(model.section(), Section::system);
    QTest::keyClick(&sidebar, Qt::Key_Down);
    EXPECT_EQ(model.section(), Section::overview) << "the order crosses into the next group";
    QTest::keyClick(&sidebar, Qt::Key_Up);
    EXPECT_EQ(model.section(), Section::system);
    QTest::keyClick(&sidebar, Qt::Key_Left);
    QTest::keyClick(&sidebar, Qt::Key_Right);
    EXPECT_EQ(model.section(), Section::system) << "left and right do nothing";

    model.setSection(Section::history);
    QTest::keyClick(&sidebar, Qt::Key_Down);
    EXPECT_EQ(model.section(), Section::history) << "down on the last row does not wrap";

    QTest::mouseClick(sidebar.row(Section::monitor), Qt::LeftButton);
    EXPECT_EQ(model.section(), Section::monitor);
    EXPECT_TRUE(sidebar.shownSelected(Section::monitor));
    // A row that toggled on each click would end up unselected here.
    QTest::mouseClick(sidebar.row(Section::monitor), Qt::LeftButton);
    EXPECT_TRUE(sidebar.shownSelected(Section::monitor)) << "a second click keeps the row selected";
}

// The checks share one model and its state builds up, so their order matters: the overview score
// of 100 has to be read before the broken startup item is set. The sidebar is built once, at the
// start, so each new badge also shows that it follows later changes.
TEST(Sidebar, BadgesFollowTheModel) {
    test::TestFacilities doubles;
    Model model(nullptr, doubles.facilities("/nonexistent/home"));
    Sidebar sidebar(model);
    for (Section section : kAllSections) EXPECT_EQ(sidebar.shownBadge(section), std::nullopt) << rawValue(section);

    model.setScanned(true);
    EXPECT_EQ(sidebar.shownBadge(Section::overview), QStringLiteral("100")) << "a scan with no findings scores";
    EXPECT_EQ(sidebar.shownBadge(Section::clean), std::nullopt) << "no findings, no size";

    // Four digits is the shortest count in which a thousands separator could appear.
    model.setInstalled(std::vector<InstalledApp>(1234));
    EXPECT_EQ(sidebar.shownBadge(Section::apps), QStringLiteral("1234")) << "counts are plain digits";

    // Two of the four are available, 2.0 and 5; the unknown and the current one must not add to
    // the 2.
    model.setUpdates({updateWith(AppUpdate::Status::available("2.0")), updateWith(AppUpdate::Status::unknown("?")),
                      updateWith(AppUpdate::Status::current()), updateWith(AppUpdate::Status::available("5"))});
    EXPECT_EQ(sidebar.shownBadge(Section::updates), QStringLiteral("2")) << "only available updates count";

    model.setDuplicates(DuplicateReport{});
    EXPECT_EQ(sidebar.shownBadge(Section::duplicates), std::nullopt) << "a report without groups";

    // The only total belongs to a path outside the model's roots, so its 5,000,000 bytes must not
    // show. The badge still appears, as zero bytes, because a storage map has been set.
    StorageMap storage;
    storage.setTotal("/somewhere/else", 5'000'000);
    model.setStorage(storage);
    EXPECT_EQ(sidebar.shownBadge(Section::storage), QStringLiteral("0 bajtů")) << "roots missing from the totals add 0";
    // Units are decimal with a Czech comma: 48,200,000,000 / 1,000,000,000 gives 48,2 GB. The map
    // has to be passed to setStorage() again for the badge to change.
    storage.setTotal(model.storageRoots().at(0), 48'200'000'000);
    model.setStorage(storage);
    EXPECT_EQ(sidebar.shownBadge(Section::storage), QStringLiteral("48,2 GB"));

    StartupItem broken;
    broken.programMissing = true;
    model.setStartup({broken, StartupItem{}, StartupItem{}});
    EXPECT_EQ(sidebar.shownBadge(Section::startup), QStringLiteral("3")) << "every item counts, not only broken ones";
    EXPECT_NE(sidebar.shownBadge(Section::overview), QStringLiteral("100")) << "a broken item lowers the score";

    EXPECT_EQ(sidebar.shownBadge(Section::orphans), std::nullopt) << "no leftovers";
    model.setUnidentifiedApps({"/Applications/Bez identifikátoru.app"});
    EXPECT_EQ(sidebar.shownBadge(Section::orphans), QStringLiteral("!")) << "leftovers held back ask for a look";
    // Emptied first, so that the next badge comes from the leftover's size alone: 3000 bytes are 3
    // kB at 1000 bytes to the kilobyte.
    model.setUnidentifiedApps({});
    model.setOrphans({Orphan{"org.zanikla", {{"/h/Library/Caches/org.zanikla.a", "Po A", false, 3000}}}});
    EXPECT_EQ(sidebar.shownBadge(Section::orphans), QStringLiteral("3 kB"));

    model.setExclusions({"/a", "/b"});
    EXPECT_EQ(sidebar.shownBadge(Section::exclusions), QStringLiteral("2"));
    // Checked last, when scan, apps, updates, storage, startup items, leftovers and exclusions are
    // all set, so none of that data may give these six a badge.
    for (Section section : {Section::smart, Section::monitor, Section::system, Section::history, Section::test,
                            Section::protection})
        EXPECT_EQ(sidebar.shownBadge(section), std::nullopt) << rawValue(section);
}

} // namespace
} // namespace velmora
