// The duplicates page over hand-made reports: what it shows in each state,
// the 500-group limit, and switches that follow the selection rules.
#include "Controls/SelectionSummary.h"
#include "Model/Model.h"
#include "Pages/Disk/DuplicatesView.h"
#include "VelmoraMain/Doubles/TestFacilities.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTest>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace velmora {
namespace {

DuplicateReport reportOf(int groups, int copies, const std::string& root) {
    DuplicateReport report;
    report.scanned = groups * copies;
    for (int g = 0; g < groups; ++g) {
        DuplicateGroup group{fmt::format("{:064}", g), 1000, {}};
        for (int c = 0; c < copies; ++c)
            group.files.push_back({fmt::format("{}/Downloads/{}/copy{}.bin", root, g, c), {}, {}});
        report.groups.push_back(group);
    }
    return report;
}

QAbstractButton* button(QWidget& page, const char* name) {
    return page.findChild<QAbstractButton*>(QString::fromLatin1(name));
}

bool shownText(QWidget& page, const QString& text) {
    for (QLabel* label : page.findChildren<QLabel*>())
        if (label->text() == text && label->isVisibleTo(&page)) return true;
    return false;
}

class DuplicatesPage : public ::testing::Test {
protected:
    std::shared_ptr<Fixture> m_fixture = std::make_shared<Fixture>();
    test::TestFacilities m_doubles;
    Model m_model{m_fixture, m_doubles.facilities()};
};

TEST_F(DuplicatesPage, BeforeTheFirstSearchOnlyTheIntroductionAndAToolbar) {
    DuplicatesView page(m_model);
    EXPECT_FALSE(button(page, "search")->isEnabled()) << "no folders";
    EXPECT_FALSE(button(page, "trash")->isVisibleTo(&page));
    EXPECT_TRUE(shownText(page, QStringLiteral("Jen čte. Nestahuje nic z iCloudu a nesahá do knihovny Fotek ani do "
                                               "složky Knihovna. Vybrané kopie jdou do koše a v Historii je můžeš "
                                               "obnovit.")));
    auto* size = page.findChild<QComboBox*>(QStringLiteral("minSize"));
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->currentText(), QStringLiteral("1 MB"));
    EXPECT_EQ(size->width(), 190);
    size->setCurrentIndex(0);
    emit size->activated(0);
    EXPECT_EQ(m_model.dupMinBytes(), 1) << "\"vše\" still leaves empty files out";

    m_model.setDupFolders({m_fixture->path("Downloads")});
    m_model.setDupBusy(true);
    m_model.setDupProgress(std::pair<std::int64_t, std::int64_t>(25, 340));
    EXPECT_FALSE(button(page, "search")->isEnabled());
    EXPECT_TRUE(button(page, "cancel")->isVisibleTo(&page));
    EXPECT_EQ(page.findChild<QLabel*>(QStringLiteral("progress"))->text(), QStringLiteral("Porovnávám 25 z 340"));
    EXPECT_FALSE(shownText(page, QStringLiteral("Žádné stejné soubory.")));
}

struct LimitCase {
    int groups;
    bool moreRow;
    const char* rule;
    friend std::ostream& operator<<(std::ostream& out, const LimitCase& c) { return out << c.rule; }
};

class GroupLimit : public DuplicatesPage, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(GroupLimit, ListsAtMostFiveHundredGroups) {
    const LimitCase& c = GetParam();
    m_model.setDuplicates(reportOf(c.groups, 2, m_fixture->home()));
    DuplicatesView page(m_model);
    EXPECT_EQ(page.findChildren<QCheckBox*>().size(), 2 * std::min(c.groups, 500));
    auto* more = page.findChild<QLabel*>(QStringLiteral("moreGroups"));
    EXPECT_EQ(more != nullptr, c.moreRow);
    if (more) {
        EXPECT_EQ(more->text(), QStringLiteral("Zobrazeno 500 největších skupin z 501."));
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, GroupLimit,
                         ::testing::Values(LimitCase{500, false, "exactlyFiveHundred"},
                                           LimitCase{501, true, "oneMore"}),
                         [](const auto& info) { return std::string(info.param.rule); });

TEST_F(DuplicatesPage, SwitchesFollowTheLastCopyRuleAndLockedCopiesShowALock) {
    DuplicateReport report = reportOf(1, 2, m_fixture->home());
    report.groups[0].files.push_back({m_fixture->path("Documents/copy.bin"), {}, {}});  // a protected folder
    m_model.setDuplicates(report);
    DuplicatesView page(m_model);
    page.resize(1000, 600);
    page.show();
    const QList<QCheckBox*> boxes = page.findChildren<QCheckBox*>();
    ASSERT_EQ(boxes.size(), 2) << "the protected copy has a lock, not a switch";

    QTest::mouseClick(boxes[0], Qt::LeftButton);
    EXPECT_EQ(m_model.dupSelected(), Model::Paths{report.groups[0].files[0].path});
    EXPECT_TRUE(boxes[1]->isEnabled()) << "the locked copy stays, so the other may go too";
    QTest::mouseClick(boxes[1], Qt::LeftButton);
    EXPECT_EQ(m_model.dupSelected().size(), 2u);
    EXPECT_EQ(page.findChild<SelectionSummary*>()->bytesText(), QStringLiteral("2 kB"));
    EXPECT_TRUE(button(page, "trash")->isEnabled());

    m_model.setDuplicates(reportOf(1, 2, m_fixture->home()));
    m_model.setDupSelected({});
    QApplication::processEvents();  // the new rows are shown by the event loop
    const QList<QCheckBox*> two = page.findChildren<QCheckBox*>();
    ASSERT_EQ(two.size(), 2);
    QTest::mouseClick(two[0], Qt::LeftButton);
    EXPECT_FALSE(two[1]->isEnabled());
    EXPECT_EQ(two[1]->toolTip(), QStringLiteral("Jedna kopie musí zůstat."));
    QTest::mouseClick(two[1], Qt::LeftButton);
    EXPECT_EQ(m_model.dupSelected().size(), 1u);
    QTest::mouseClick(two[0], Qt::LeftButton);
    EXPECT_TRUE(two[1]->isEnabled()) << "unselecting enables it again";
    EXPECT_EQ(two[1]->toolTip(), QStringLiteral("Přesunout do koše"));

    m_model.setBusy(true);
    EXPECT_FALSE(two[0]->isEnabled());
    EXPECT_FALSE(button(page, "trash")->isEnabled());
}

TEST_F(DuplicatesPage, AReportWithoutGroupsSaysSoAndKeepsTheTrashButtonDisabled) {
    DuplicateReport report;
    report.scanned = 7;
    report.unreadable = 1;
    m_model.setDuplicates(report);
    DuplicatesView page(m_model);
    EXPECT_TRUE(shownText(page, QStringLiteral("Žádné stejné soubory.")));
    EXPECT_TRUE(button(page, "trash")->isVisibleTo(&page));
    EXPECT_FALSE(button(page, "trash")->isEnabled());
    EXPECT_EQ(page.findChild<QLabel*>(QStringLiteral("counters"))->text(),
              QStringLiteral("Prošlo souborů: 7. Skupin stejných souborů: 0, kopie navíc zabírají až 0 bajtů. "
                             "Přeskočeno: jen v iCloudu 0, balíčky a knihovny 0, nečitelné 1. Zámek = chráněná "
                             "složka, jen přehled."));
}

} // namespace
} // namespace velmora
