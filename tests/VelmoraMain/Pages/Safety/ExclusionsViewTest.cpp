// The never-delete list page: the paths as they stand, and removals that
// each read the file, leave out their own path and write the rest.
#include "Model/Model.h"
#include "Pages/Safety/CardList.h"
#include "Pages/Safety/ExclusionsView.h"
#include "Safety/Exclusions.h"
#include "VelmoraMain/Doubles/TestFacilities.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace velmora {
namespace {

class ExclusionsPage : public ::testing::Test {
protected:
    std::shared_ptr<Fixture> m_fixture = std::make_shared<Fixture>();
    test::TestFacilities m_doubles;
    Model m_model{m_fixture, m_doubles.facilities()};

    static QString pathOf(QWidget* row) { return row->findChild<QLabel*>()->text(); }
    static QAbstractButton* removeOf(QWidget* row) { return row->findChild<QAbstractButton*>(QStringLiteral("remove")); }
};

TEST_F(ExclusionsPage, AnEmptyListShowsTheExplanationAndAnEmptyCard) {
    ExclusionsView page(m_model);
    EXPECT_EQ(page.title(), QStringLiteral("Výjimky"));
    bool explained = false;
    for (const QLabel* label : page.findChildren<QLabel*>())
        explained |= label->text() == QStringLiteral("Co je tady, se už nikdy nenabídne ke smazání. Přidáš to v Čištění "
                                                     "pravým tlačítkem → Nikdy nemazat.");
    EXPECT_TRUE(explained);
    EXPECT_EQ(page.list().rowCount(), 0);
    EXPECT_FALSE(page.list().isHidden());
}

TEST_F(ExclusionsPage, ShowsEachPathUnchangedAndTwoRemovalsInARowBothLand) {
    const std::string keep = m_fixture->path("Downloads/<b>Návrh & co</b>");
    const std::string first = m_fixture->path("Library/Caches/Žluťoučký kůň");
    const std::string second = m_fixture->path("Library/Logs");
    Exclusions(m_fixture->dataDir()).save({keep, first, second});
    (void)m_model.makeCore();
    ExclusionsView page(m_model);
    ASSERT_EQ(page.list().rowCount(), 3);
    std::vector<std::string> shown;
    for (int i = 0; i < 3; ++i) shown.push_back(pathOf(page.list().row(i)).toStdString());
    EXPECT_EQ(shown, m_model.exclusions()) << "in the list's order, not shortened, not read as markup";

    const auto removeButton = [&](const std::string& path) -> QAbstractButton* {
        for (int i = 0; i < page.list().rowCount(); ++i)
            if (pathOf(page.list().row(i)).toStdString() == path) return removeOf(page.list().row(i));
        return nullptr;
    };
    ASSERT_NE(removeButton(first), nullptr);
    QTest::mouseClick(removeButton(first), Qt::LeftButton);
    ASSERT_NE(removeButton(second), nullptr);
    QTest::mouseClick(removeButton(second), Qt::LeftButton);

    ASSERT_TRUE(QTest::qWaitFor([&] { return m_model.exclusions().size() == 1; }, 10000));
    EXPECT_EQ(Exclusions(m_fixture->dataDir()).load(), std::vector<std::string>{keep});
    ASSERT_EQ(page.list().rowCount(), 1);
    EXPECT_EQ(pathOf(page.list().row(0)).toStdString(), keep);
}

} // namespace
} // namespace velmora
