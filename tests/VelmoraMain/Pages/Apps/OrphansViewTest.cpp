// The leftovers page driven through its switches and buttons.
#include "Controls/PrimaryButton.h"
#include "Controls/RowList.h"
#include "Pages/Apps/FileRows.h"
#include "Pages/Apps/OrphansView.h"
#include "VelmoraMain/Doubles/ListRows.h"
#include "VelmoraMain/Doubles/TestFacilities.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Tests the leftovers page against a model filled by hand, with no scan and no window around it.
// SetUp builds the model, a test gives it leftovers or unidentified applications, and show()
// builds the page and looks up its controls, so show() must come before any use of those pointers.
// Clicks on the page are checked in the model's selection, and changes made through the model's
// setters are checked in the state of the controls and in the text of the note.
class OrphansPage : public ::testing::Test {
protected:
    void SetUp() override {
        m_fixture = std::make_shared<Fixture>();
        m_model = std::make_unique<Model>(m_fixture, m_doubles.facilities());
        // Something is installed, so showing the page starts no load.
        InstalledApp app;
        app.path = "/A/X.app";
        m_model->setInstalled({app});
    }
    void TearDown() override {
        // The page holds a reference to the model, so it goes first.
        m_view.reset();
        m_model.reset();
    }
    // A control that is not found leaves a null pointer, which the first test asserts against. The
    // size is set before showing so that the rows have real rectangles to click.
    void show() {
        m_view = std::make_unique<OrphansView>(*m_model);
        m_all = m_view->findChild<QCheckBox*>(QStringLiteral("all"));
        m_remove = m_view->findChild<PrimaryButton*>(QStringLiteral("remove"));
        m_find = m_view->findChild<QPushButton*>(QStringLiteral("find"));
        m_list = m_view->findChild<RowListView*>(QStringLiteral("orphans"));
        m_view->resize(800, 600);
        m_view->show();
    }
    // A row without a check state, such as one giving an empty value, reads as 0 and so counts as
    // not ticked.
    [[nodiscard]] bool ticked(int row) const {
        return m_list->model()->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
    }
    // The painter draws the tick box itself, so the same checkRect that places it tells the click
    // where to land.
    void clickSwitch(int row) {
        test::clickRow(*m_list, row, [this](const QRect& rect) { return FileRowPainter::checkRect(rect, m_list); });
    }

    // Declared before the model, so it is destroyed after it.
    test::TestFacilities m_doubles;
    std::shared_ptr<Fixture> m_fixture;
    std::unique_ptr<Model> m_model;
    std::unique_ptr<OrphansView> m_view;
    // These four belong to the page and are valid only between show() and TearDown.
    QCheckBox* m_all = nullptr;
    PrimaryButton* m_remove = nullptr;
    QPushButton* m_find = nullptr;
    RowListView* m_list = nullptr;
};

TEST_F(OrphansPage, WithNoLeftoversNothingCanBeChosen) {
    show();
    ASSERT_TRUE(m_all && m_remove && m_list);
    EXPECT_EQ(m_list->model()->rowCount(), 0);
    EXPECT_FALSE(m_all->isEnabled());
    EXPECT_FALSE(m_all->isChecked());
    EXPECT_FALSE(m_remove->isEnabled());
}

TEST_F(OrphansPage, MarkAllFollowsEveryRowAndBusyLeavesOnlyTheRows) {
    const std::string home = m_model->home();
    // Rows come out as header 0 with files 1 and 2, then header 3 with file 4. The first group
    // adds up to 3000 + 500 = 3500 bytes, shown rounded as "4 kB". Its second path lies outside
    // the home, so it is written whole and without "~".
    m_model->setOrphans({Orphan{"org.zanikla", {{home + "/Library/Caches/org.zanikla.a", "Po aplikaci A", false, 3000},
                                                {"/jinde/org.zanikla.a.log", "Po aplikaci A", false, 500}}},
                         Orphan{"net.stara", {{home + "/Library/Preferences/net.stara.b.plist", "Po B", false, 10}}}});
    show();
    const QStringList texts = test::texts(*m_list);
    ASSERT_EQ(texts.size(), 5) << "two headers and three files";
    EXPECT_EQ(texts[0], QStringLiteral("org.zanikla · 4 kB")) << "the group's whole size";
    EXPECT_EQ(texts[1], QStringLiteral("~/Library/Caches/org.zanikla.a"));
    EXPECT_EQ(texts[2], QStringLiteral("/jinde/org.zanikla.a.log"));
    EXPECT_FALSE(m_remove->isEnabled());

    QTest::mouseClick(m_all, Qt::LeftButton);
    EXPECT_EQ(m_model->selectedOrphans().size(), 3u);
    EXPECT_TRUE(ticked(4));
    EXPECT_TRUE(m_remove->isEnabled());

    // Row 2 is the file outside the home. Unticking it leaves two of three chosen, which is enough
    // to clear the box for all.
    clickSwitch(2);
    EXPECT_FALSE(m_all->isChecked()) << "one file unticked";
    clickSwitch(2);
    EXPECT_TRUE(m_all->isChecked()) << "ticked again";

    m_model->setBusy(true);
    EXPECT_FALSE(m_find->isEnabled());
    EXPECT_FALSE(m_all->isEnabled());
    EXPECT_FALSE(m_remove->isEnabled());
    // All three are chosen at this point, so a click that works while busy leaves two.
    clickSwitch(1);
    EXPECT_EQ(m_model->selectedOrphans().size(), 2u) << "the rows still respond";

    m_model->setBusy(false);
    // Setting the same groups again stands for a search that found the same files, followed by an
    // empty selection.
    m_model->setOrphans(m_model->orphans());
    m_model->setSelectedOrphans({});
    EXPECT_FALSE(m_all->isChecked()) << "a new search ticks nothing";
}

// The note names every application that holds the leftovers back, with its
// place (the home as "~"), exactly as written; it goes once none does.
TEST_F(OrphansPage, HeldBackLeftoversNameEachApplicationAndItsPlace) {
    const std::string home = m_model->home();
    show();
    // Visibility is asked relative to the page, so a hidden note is left out even though its label
    // still exists and keeps its text.
    const auto noteTexts = [this] {
        QStringList texts;
        for (const QLabel* label : m_view->findChildren<QLabel*>())
            if (label->isVisibleTo(m_view.get()) && label->text().contains(QStringLiteral("nenabízím")))
                texts << label->text();
        return texts;
    };
    EXPECT_TRUE(noteTexts().isEmpty());

    // The name contains markup on purpose: the label must hold it as written, neither escaped nor
    // dropped. The application is named by its bundle's file name without ".app".
    m_model->setUnidentifiedApps({"/Applications/<b>Studio<br>.app"});
    EXPECT_EQ(noteTexts(), QStringList{QStringLiteral(
                               "Zbytky zatím nenabízím: u aplikace „<b>Studio<br>“ nejde zjistit identifikátor, takže "
                               "kterýkoli soubor v Knihovně může patřit jí. Až ji opravíš nebo odstraníš, hledej znovu.\n"
                               "/Applications/<b>Studio<br>.app")});

    // Two applications switch the sentence to its plural form. Names and places follow the order
    // given, and only the place under the home is shortened to "~".
    m_model->setUnidentifiedApps({"/Applications/Studio.app", home + "/Applications/Nástroje/Bez klíče.app"});
    EXPECT_EQ(noteTexts(), QStringList{QStringLiteral(
                               "Zbytky zatím nenabízím: u aplikací „Studio“, „Bez klíče“ nejde zjistit identifikátor, "
                               "takže kterýkoli soubor v Knihovně může patřit jim. Až je opravíš nebo odstraníš, hledej "
                               "znovu.\n/Applications/Studio.app\n~/Applications/Nástroje/Bez klíče.app")});

    m_model->setUnidentifiedApps({});
    EXPECT_TRUE(noteTexts().isEmpty());
}

} // namespace
} // namespace velmora
