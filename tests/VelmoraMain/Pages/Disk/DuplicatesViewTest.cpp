// The duplicates page over hand-made reports: what it shows in each state,
// the 500-group limit, switches that follow the selection rules, and a page
// without a report that keeps its lines at the top.
#include "Controls/Notices.h"
#include "Controls/RowList.h"
#include "Controls/SelectionSummary.h"
#include "Model/Model.h"
#include "Pages/Disk/DuplicateRows.h"
#include "Pages/Disk/DuplicatesView.h"
#include "VelmoraMain/Doubles/ListRows.h"
#include "VelmoraMain/Doubles/TestFacilities.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QTest>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace velmora {
namespace {

// Builds `groups` groups with paths like root/Downloads/3/copy1.bin. The group number padded with
// zeros to 64 characters gives every group its own first field. The length of 1000 and the 4096
// taken on disk differ on purpose for the checks: two copies sum to 8 kB by disk space, but would
// give 2 kB by length.
DuplicateReport reportOf(int groups, int copies, const std::string& root) {
    DuplicateReport report;
    report.scanned = groups * copies;
    for (int g = 0; g < groups; ++g) {
        // Copies 1000 bytes long, each in one block of 4 KiB.
        DuplicateGroup group{fmt::format("{:064}", g), 1000, {}};
        for (int c = 0; c < copies; ++c)
            group.files.push_back({fmt::format("{}/Downloads/{}/copy{}.bin", root, g, c), {}, {}, 4096});
        report.groups.push_back(group);
    }
    return report;
}

// Returns null when no such button exists, and most callers use the result at once, so a renamed
// button crashes the test instead of failing it politely.
QAbstractButton* button(QWidget& page, const char* name) {
    return page.findChild<QAbstractButton*>(QString::fromLatin1(name));
}

// Compares the whole text, not a part of it. isVisibleTo asks whether the label would show if the
// page did, so it also works on pages that were not shown.
bool shownText(QWidget& page, const QString& text) {
    for (QLabel* label : page.findChildren<QLabel*>())
        if (label->text() == text && label->isVisibleTo(&page)) return true;
    return false;
}

// The copies' rows: those with a switch, whatever its state.
int switchRows(const DuplicatesView& page) {
    int count = 0;
    // Headers and locked copies give an invalid check state, which is how they drop out of the
    // count; an unticked switch still has a valid one.
    for (const QVariant& check : test::values(*page.groupList(), Qt::CheckStateRole)) count += check.isValid() ? 1 : 0;
    return count;
}

// Takes the place from the painter's own geometry, so clicks follow the switch if the row's layout
// changes.
QRect switchOf(const QRect& row) { return DuplicateRowPainter::switchRect(row, nullptr); }

// m_model is declared last because its initialiser uses the fixture and the doubles, and so it is
// also destroyed before m_doubles.
class DuplicatesPage : public ::testing::Test {
protected:
    std::shared_ptr<Fixture> m_fixture = std::make_shared<Fixture>();
    test::TestFacilities m_doubles;
    Model m_model{m_fixture, m_doubles.facilities()};

    // The row of `path` in the list, or -1.
    static int rowOf(const DuplicatesView& page, const std::string& path) {
        // Searches the tooltips, which hold full paths; the rows' display text is just the file
        // name, and copy0.bin occurs in every group of reportOf.
        const QStringList tips = test::texts(*page.groupList(), Qt::ToolTipRole);
        return static_cast<int>(tips.indexOf(QString::fromStdString(path)));
    }
    static QVariant at(const DuplicatesView& page, int row, int role) {
        return page.groupList()->model()->index(row, 0).data(role);
    }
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
    // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
    // test emits it itself to reach the page's handler.
    emit size->activated(0);
    EXPECT_EQ(m_model.dupMinBytes(), 1) << "\"vše\" still leaves empty files out";

    m_model.setDupFolders({m_fixture->path("Downloads")});
    m_model.setDupBusy(true);
    m_model.setDupProgress(std::pair<std::int64_t, std::int64_t>(25, 340));
    // Folders are set by now, so it is the running search that keeps the button disabled, unlike
    // at the start of the test.
    EXPECT_FALSE(button(page, "search")->isEnabled());
    EXPECT_TRUE(button(page, "cancel")->isVisibleTo(&page));
    EXPECT_EQ(page.findChild<QLabel*>(QStringLiteral("progress"))->text(), QStringLiteral("Porovnávám 25 z 340"));
    // The sentence about no duplicates belongs to a finished report; with none yet, it would claim
    // a result too early.
    EXPECT_FALSE(shownText(page, QStringLiteral("Žádné stejné soubory.")));
}

struct LimitCase {
    int groups;
    bool moreRow;
    const char* rule;
    // Lets GoogleTest print the rule's name for a failing case instead of the struct's raw bytes.
    friend std::ostream& operator<<(std::ostream& out, const LimitCase& c) { return out << c.rule; }
};

// DuplicatesPage already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class GroupLimit : public DuplicatesPage, public ::testing::WithParamInterface<LimitCase> {};

// With 500 groups of two copies there are 1000 switches and the last row is not the note. With 501
// the switches stay at 1000 and the note becomes the last row.
TEST_P(GroupLimit, ListsAtMostFiveHundredGroups) {
    const LimitCase& c = GetParam();
    m_model.setDuplicates(reportOf(c.groups, 2, m_fixture->home()));
    DuplicatesView page(m_model);
    EXPECT_EQ(switchRows(page), 2 * std::min(c.groups, 500));
    const QStringList rows = test::texts(*page.groupList());
    ASSERT_FALSE(rows.isEmpty());
    // The comparison is itself the tested value, so one line covers both cases: the note must be
    // there at 501 and absent at 500.
    EXPECT_EQ(rows.last() == QStringLiteral("Zobrazeno 500 největších skupin z 501."), c.moreRow) << rows.last().toStdString();
    EXPECT_EQ(rows.count(QStringLiteral("2× 4 kB · copy0.bin")), std::min(c.groups, 500));
}

// The generator turns the rule into the test's name, so a rule must be unique and made of letters
// and digits, without spaces.
INSTANTIATE_TEST_SUITE_P(Rules, GroupLimit,
                         ::testing::Values(LimitCase{500, false, "exactlyFiveHundred"},
                                           LimitCase{501, true, "oneMore"}),
                         [](const auto& info) { return std::string(info.param.rule); });

// Row 0 is the header and the copies follow from row 1 in the report's order. The first part has a
// locked third copy, the second part the same two copies without it, and the third repeats the
// checks while the model is busy.
TEST_F(DuplicatesPage, SwitchesFollowTheLastCopyRuleAndLockedCopiesShowALock) {
    DuplicateReport report = reportOf(1, 2, m_fixture->home());
    const std::string locked = m_fixture->path("Documents/copy.bin");  // a protected folder
    report.groups[0].files.push_back({locked, {}, {}});
    m_model.setDuplicates(report);
    DuplicatesView page(m_model);
    page.resize(1000, 600);
    page.show();
    QAbstractItemView& list = *page.groupList();
    ASSERT_EQ(switchRows(page), 2) << "the protected copy has a lock, not a switch";
    const int lockRow = rowOf(page, locked);
    ASSERT_GE(lockRow, 0);
    EXPECT_TRUE(at(page, lockRow, DuplicateRows::lockedRole).toString().startsWith(QStringLiteral("Jen přehled. ")));
    EXPECT_EQ(test::texts(list), (QStringList{QStringLiteral("3× 4 kB · copy0.bin"), QStringLiteral("copy0.bin"),
                                              QStringLiteral("copy1.bin"), QStringLiteral("copy.bin")}));
    // The first 15 characters are "~/Downloads/0 ·": the home folder shortened to a tilde, the
    // folder and the separator. What follows depends on the copy's other data and is left out
    // here.
    EXPECT_EQ(at(page, 1, DuplicateRows::detailRole).toString().left(15), QStringLiteral("~/Downloads/0 ·"));

    test::clickRow(list, 1, switchOf);
    EXPECT_EQ(m_model.dupSelected(), Model::Paths{report.groups[0].files[0].path});
    EXPECT_TRUE(at(page, 2, DuplicateRows::enabledRole).toBool()) << "the locked copy stays, so the other may go too";
    test::clickRow(list, 2, switchOf);
    EXPECT_EQ(m_model.dupSelected().size(), 2u);
    // 2 × 4096 = 8192 bytes, the space on disk; the files' lengths would add up to 2000.
    EXPECT_EQ(page.findChild<SelectionSummary*>()->bytesText(), QStringLiteral("8 kB")) << "what the copies take";
    EXPECT_TRUE(button(page, "trash")->isEnabled());

    m_model.setDuplicates(reportOf(1, 2, m_fixture->home()));
    // The new report repeats the paths chosen above, so the selection is emptied by hand;
    // otherwise both copies would start out chosen.
    m_model.setDupSelected({});
    QApplication::processEvents();
    ASSERT_EQ(switchRows(page), 2);
    // With no locked copy left, choosing one of two makes the other the last, and its switch is
    // disabled until the first is let go.
    test::clickRow(list, 1, switchOf);
    EXPECT_FALSE(at(page, 2, DuplicateRows::enabledRole).toBool());
    EXPECT_EQ(at(page, 2, DuplicateRows::switchTipRole).toString(), QStringLiteral("Jedna kopie musí zůstat."));
    test::clickRow(list, 2, switchOf);
    EXPECT_EQ(m_model.dupSelected().size(), 1u) << "the last copy cannot be switched on";
    test::clickRow(list, 1, switchOf);
    EXPECT_TRUE(m_model.dupSelected().empty());
    EXPECT_TRUE(at(page, 2, DuplicateRows::enabledRole).toBool()) << "unselecting enables it again";
    EXPECT_EQ(at(page, 2, DuplicateRows::switchTipRole).toString(), QStringLiteral("Přesunout do koše"));

    // Busy disables the switches but does not change the tip, as nothing is selected and the
    // last-copy rule does not apply.
    m_model.setBusy(true);
    EXPECT_FALSE(at(page, 1, DuplicateRows::enabledRole).toBool());
    EXPECT_EQ(at(page, 2, DuplicateRows::switchTipRole).toString(), QStringLiteral("Přesunout do koše"));
    test::clickRow(list, 1, switchOf);
    EXPECT_TRUE(m_model.dupSelected().empty()) << "no switch changes while busy";
    EXPECT_FALSE(button(page, "trash")->isEnabled());

    // Set straight in the model, since a click is ignored while busy. With the first copy chosen,
    // the second becomes the last one, and that reason wins over the ordinary tip.
    m_model.setDupSelected({m_model.duplicates()->groups[0].files[0].path});
    EXPECT_EQ(at(page, 2, DuplicateRows::switchTipRole).toString(), QStringLiteral("Jedna kopie musí zůstat."))
        << "the last copy says why even while busy";
}

// A copy whose file keeps another name frees nothing when it goes: its row
// says why and takes no tick, it still counts as a copy that stays, and the
// page's sums leave it out.
TEST_F(DuplicatesPage, ACopyWhoseDataStaysUnderAnotherNameTakesNoTick) {
    // Three copies, the middle one with two links. It sits in row 2, between two ordinary copies
    // in rows 1 and 3, so both kinds can be compared in one group.
    DuplicateReport report = reportOf(1, 3, m_fixture->home());
    report.groups[0].files[1].links = 2;
    m_model.setDuplicates(report);
    DuplicatesView page(m_model);
    page.resize(1000, 600);
    page.show();
    const QString stays = QStringLiteral("Data zůstávají pod jiným názvem.");
    EXPECT_TRUE(at(page, 2, DuplicateRows::detailRole).toString().startsWith(QStringLiteral("~/Downloads/0 · změněno ")));
    EXPECT_TRUE(at(page, 2, DuplicateRows::detailRole).toString().endsWith(QStringLiteral(" · ") + stays));
    EXPECT_FALSE(at(page, 1, DuplicateRows::detailRole).toString().contains(stays));
    EXPECT_FALSE(at(page, 2, DuplicateRows::enabledRole).toBool());
    EXPECT_EQ(at(page, 2, DuplicateRows::switchTipRole).toString(), stays);
    // Splitting at ". " and taking part 1 picks the second sentence of the counters. Its 8 kB is 2
    // × 4 kB: the linked copy stays and adds nothing, so both ordinary copies may go.
    EXPECT_EQ(page.findChild<QLabel*>(QStringLiteral("counters"))->text().section(QStringLiteral(". "), 1, 1),
              QStringLiteral("Skupin stejných souborů: 1, kopie navíc zabírají až 8 kB"));

    test::clickRow(*page.groupList(), 2, switchOf);
    EXPECT_TRUE(m_model.dupSelected().empty());
    // Both ordinary copies can be chosen, one after the other, because the linked one already
    // serves as the copy that must stay.
    test::clickRow(*page.groupList(), 1, switchOf);
    test::clickRow(*page.groupList(), 3, switchOf);
    EXPECT_EQ(m_model.dupSelected().size(), 2u) << "the copy that keeps another name stays";
    EXPECT_EQ(page.findChild<SelectionSummary*>()->bytesText(), QStringLiteral("8 kB"));

    // Chosen before it got another name (a report made by hand): it still counts nothing.
    m_model.setDupSelected({report.groups[0].files[1].path});
    EXPECT_EQ(page.findChild<SelectionSummary*>()->bytesText(), QStringLiteral("0 bajtů"));
    EXPECT_TRUE(at(page, 2, DuplicateRows::enabledRole).toBool()) << "a chosen copy may always be let go";
}

// Each group takes a header and three copies, so the target, second copy of group 250, lies at row
// 1002 or beyond, far outside a 600-pixel page. A click there shows whether rows and copies still
// match after scrolling.
TEST_F(DuplicatesPage, AClickTogglesTheCopyOfItsOwnRowFarDownTheList) {
    const DuplicateReport report = reportOf(300, 3, m_fixture->home());
    m_model.setDuplicates(report);
    DuplicatesView page(m_model);
    page.resize(1000, 600);
    page.show();
    const std::string& target = report.groups[250].files[1].path;
    const int row = rowOf(page, target);
    ASSERT_GE(row, 0);
    test::clickRow(*page.groupList(), row, switchOf);
    EXPECT_EQ(m_model.dupSelected(), Model::Paths{target});
    EXPECT_EQ(at(page, row, Qt::CheckStateRole).toInt(), Qt::Checked);
    // The row above is the first copy of the same group, so a toggle off by one row would show up
    // here.
    EXPECT_EQ(at(page, row - 1, Qt::CheckStateRole).toInt(), Qt::Unchecked);

    // The never-delete list changes: the rows stay and the excluded copy shows a lock.
    m_model.setExclusions({target});
    EXPECT_EQ(rowOf(page, target), row);
    EXPECT_TRUE(at(page, row, DuplicateRows::lockedRole).isValid());
    EXPECT_FALSE(at(page, row, Qt::CheckStateRole).isValid());

    test::clickRow(*page.groupList(), 0, [](const QRect& header) { return header; });
    EXPECT_EQ(m_model.dupSelected(), Model::Paths{target}) << "a header takes no click";
    // The next row is the third copy, files[2]. A click on its reveal spot goes to the workspace
    // double, which records the call with the path.
    test::clickRow(*page.groupList(), row + 1, DuplicateRowPainter::revealRect);
    EXPECT_EQ(m_doubles.workspace->calls, std::vector<std::string>{"reveal " + report.groups[250].files[2].path});
}

// Without a report no list takes up the spare height, so a layout could stretch the chips and
// banners instead. Comparing each height with its size hint catches that in a window 700 pixels
// high.
TEST_F(DuplicatesPage, WithoutAReportTheChipsAndBannersKeepTheirOwnHeight) {
    m_model.setDupFolders({m_fixture->path("Downloads")});
    m_model.setError(QStringLiteral("Hledání zrušeno."));
    DuplicatesView page(m_model);
    page.resize(1000, 700);
    page.show();
    QApplication::processEvents();
    const auto* remove = page.findChild<QAbstractButton*>(QStringLiteral("removeFolder"));
    ASSERT_NE(remove, nullptr);
    // The chip is reached as the parent of its remove button, so the button must stay a direct
    // child of the capsule.
    const QWidget* chip = remove->parentWidget();
    EXPECT_EQ(chip->height(), chip->sizeHint().height()) << "the chip is a capsule, not an ellipse";
    const auto* banners = page.findChild<Notices*>();
    ASSERT_NE(banners, nullptr);
    EXPECT_EQ(banners->height(), banners->sizeHint().height()) << "the banner's icon stays beside its text";
    EXPECT_LT(banners->mapTo(&page, QPoint()).y(), 300) << "the banner stays under the toolbar";
}

// A chip's remove button throws the report away: Tab reaches it where it
// stands, between the toolbar and the list, it shows when it holds the keys,
// and a Tab out of the list never lands on it.
TEST_F(DuplicatesPage, AFolderChipsRemoveShowsItsFocusAndStandsBeforeTheList) {
    const std::string home = m_fixture->home();
    m_model.setDupFolders({home + "/Downloads", home + "/Documents"});
    const DuplicateReport report = reportOf(1, 3, home);
    m_model.setDuplicates(report);
    // One copy is chosen so that the trash button is enabled; a disabled button would not take the
    // focus the Tab walk starts from.
    m_model.setDuplicateSelected(report.groups[0], report.groups[0].files[0].path, true);
    DuplicatesView page(m_model);
    page.resize(1000, 700);
    page.show();
    // Keyboard focus needs an active window, so the page must be on screen and activated before
    // the keys are sent.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    page.activateWindow();
    const auto removes = page.findChildren<QAbstractButton*>(QStringLiteral("removeFolder"));
    ASSERT_EQ(removes.size(), 2);
    // Taken before the button gets the focus; the later picture must differ from it, whatever the
    // focus mark looks like.
    const QImage unfocused = removes[0]->grab().toImage();

    // The point is relative to the button, five pixels up and left of its corner, and so outside
    // it.
    QTest::mouseClick(removes[1], Qt::LeftButton, {}, QPoint(-5, -5));
    EXPECT_FALSE(removes[1]->hasFocus()) << "a click beside it gives it no keys";
    button(page, "trash")->setFocus(Qt::TabFocusReason);
    // The keys go to the widget that holds the focus at that moment, so every Tab continues from
    // where the last one ended.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), removes[0]) << "the first chip follows the toolbar";
    EXPECT_NE(removes[0]->grab().toImage(), unfocused) << "the focused remove button is marked";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), removes[1]);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), page.groupList()) << "then the list";
    for (int step = 0; step < 3; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_FALSE(removes.contains(QApplication::focusWidget())) << "Tab out of the list, step " << step;
    }
    // The walk must have no side effects: both folders and the report are still there after the
    // focus passed over the remove buttons.
    EXPECT_EQ(m_model.dupFolders().size(), 2u);
    EXPECT_TRUE(m_model.duplicates());
}

// An empty report is not the same as no report: the finished search shows its sentence, its
// counters and the trash button, which stays disabled with nothing to choose. The two counts set
// here, 7 and 1, appear in the text, and those left unset read as 0.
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
