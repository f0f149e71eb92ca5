// The protection page: the guard's protected places under the model's own
// home, in monospaced type, without the user's never-delete entries.
#include "Model/Model.h"
#include "Pages/Safety/CardList.h"
#include "Pages/Safety/ProtectionView.h"
#include "Safety/Exclusions.h"
#include "VelmoraMain/Doubles/TestFacilities.h"

#include <QFontInfo>
#include <QLabel>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Compares the page's rows with the guard's list one by one, so a wrong order fails as much as a
// missing place.
TEST(ProtectionPage, ListsTheGuardsPlacesUnderTheSandboxHomeInMonospace) {
    auto fixture = std::make_shared<Fixture>();
    // Written before the model is made, so the loop below looks for an entry that is really on
    // disk.
    Exclusions(fixture->dataDir()).save({fixture->path("Downloads")});
    test::TestFacilities doubles;
    Model model(fixture, doubles.facilities());
    (void)model.makeCore();

    ProtectionView page(model);

    EXPECT_EQ(page.title(), QStringLiteral("Ochrana"));
    const std::vector<std::string> expected = model.pathGuard().protectedPaths();
    ASSERT_EQ(page.list().rowCount(), static_cast<int>(expected.size()));
    // A fixed count as well, because comparing the page with the guard would not notice the guard
    // losing a place.
    ASSERT_EQ(expected.size(), 58u);
    int underHome = 0;
    for (int i = 0; i < page.list().rowCount(); ++i) {
        const auto* row = qobject_cast<QLabel*>(page.list().row(i));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->text().toStdString(), expected[static_cast<std::size_t>(i)]);
        EXPECT_NE(row->text().toStdString(), fixture->path("Downloads")) << "never-delete entries are not shown";
        // QFontInfo tells the font really used, so a proportional substitute fails here.
        EXPECT_TRUE(QFontInfo(row->font()).fixedPitch()) << row->font().family().toStdString();
        // The slash keeps out the home itself and siblings whose names begin alike.
        underHome += row->text().startsWith(QString::fromStdString(fixture->home() + "/"));
    }
    EXPECT_EQ(underHome, 44);
}

} // namespace
} // namespace velmora
