// The cleaning page: categories by total, the rows it lists and their ticks,
// blocked rows, "Označit vše", the Trash section's buttons, and the page
// before the first scan.
#include "Controls/ByteText.h"
#include "Controls/RowList.h"
#include "Controls/SelectionSummary.h"
#include "Model/Model.h"
#include "Pages/Cleaning/CleanView.h"
#include "Pages/Cleaning/FindingRows.h"
#include "VelmoraMain/Doubles/ListRows.h"
#include "VelmoraMain/Doubles/TestFacilities.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStorageInfo>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace velmora {
namespace {

// Checks the cleaning page against findings made by hand, so no disk is scanned for them. The
// helper builds a finding at the safe level, and the tests change the fields they care about.
// Findings, selection, running applications and Trash go in through the model; the page is then
// read through its list's roles and its labels, and clicked at the painter's tick box. The
// recurring rule is which findings can be ticked: those whose application runs, or whose disk
// cannot tell items apart, are refused by a click and skipped by the box that selects all.
Finding finding(const std::string& path, const std::string& category, std::int64_t bytes,
                std::vector<std::string> owners = {}) {
    Finding result;
    result.path = path;
    result.category = category;
    result.level = Level::safe;
    result.measurement.bytes = bytes;
    result.mustBeClosed = std::move(owners);
    return result;
}

// Malé adds up to 900 + 200 = 1100 and Velké to 600 + 600 = 1200, so Velké leads although the
// largest single finding is in Malé.
TEST(CleanPage, CategoriesComeLargestTotalFirst) {
    const std::vector<Finding> findings{finding("/a", "Malé", 900), finding("/b", "Velké", 600),
                                        finding("/c", "Velké", 600), finding("/d", "Malé", 200)};
    EXPECT_EQ(FindingRows::categories(findings), (std::vector<std::string>{"Velké", "Malé"}));
}

// A folder the scan could not list measured only its own entry: that is no
// size of what it holds, so none is given.
TEST(CleanPage, AFolderThatCouldNotBeReadShowsNoSize) {
    test::TestFacilities doubles;
    Model model(nullptr, doubles.facilities("/nonexistent/home"));
    Finding sealed = finding("/h/sealed", "Mezipaměti", 4096);
    // Even one unreadable entry is enough to withhold the size, whatever the bytes measured so
    // far: 4096 here and 2,000,000 below are both left unshown.
    sealed.measurement.unreadable = 1;
    Finding partly = finding("/h/partly", "Mezipaměti", 2'000'000);
    partly.measurement.unreadable = 2;
    model.setFindings({finding("/h/open", "Mezipaměti", 4096), sealed, partly});
    model.setScanned(true);
    CleanView view(model);
    view.resize(1000, 700);
    view.show();

    // Row 0 is the category's header, so the findings start at index 1. More rows may follow them,
    // hence the check for at least four.
    const QStringList sizes = test::texts(*view.findingList(), FindingRows::bytesRole);
    ASSERT_GE(sizes.size(), 4) << "a category and its three findings";
    EXPECT_EQ(sizes[1], QStringLiteral("4 kB"));
    EXPECT_EQ(sizes[2], QStringLiteral("velikost neznámá"));
    EXPECT_EQ(sizes[3], QStringLiteral("velikost neznámá")) << "a part unread leaves the whole unknown";
}

TEST(CleanPage, BlockedRowsCannotBeTickedAndSelectAllSkipsThem) {
    test::TestFacilities doubles;
    RunningApplication slack;
    slack.pid = 9;
    slack.name = "Slack";
    slack.bundleIdentifier = "com.tinyspeck.slackmacgap";
    // The running application's identifier matches the owner named by the second finding, and that
    // is what blocks it. The model learns of it through refreshRunning.
    doubles.workspace->running = {slack};
    Model model(nullptr, doubles.facilities("/nonexistent/home"));
    model.refreshRunning();
    model.setFindings({finding("/h/free", "Mezipaměti", 100),
                       finding("/h/slack", "Mezipaměti", 50, {"com.tinyspeck.slackmacgap"})});
    // The selection starts with a blocked path and one that no finding has, two states a user's
    // click could not produce on this page.
    model.setSelected({"/h/slack", "/h/stale"});
    model.setTrash(TrashPlan{});
    model.setScanned(true);
    CleanView view(model);
    view.resize(1000, 700);
    view.show();
    QAbstractItemView& list = *view.findingList();

    // Five rows: the category, its two findings, then the Trash header and the Trash row. Only
    // findings carry a path.
    EXPECT_EQ(test::texts(list, FindingRows::pathRole), (QStringList{{}, "/h/free", "/h/slack", {}, {}}));
    const std::vector<QVariant> blocked = test::values(list, FindingRows::blockedRole);
    ASSERT_EQ(blocked.size(), 5u);
    EXPECT_FALSE(blocked[1].toBool());
    EXPECT_TRUE(blocked[2].toBool()) << "its application runs";
    EXPECT_EQ(test::values(list, Qt::CheckStateRole)[2].toInt(), Qt::Checked);
    // The box is drawn ticked but the click must change nothing, so a blocked row keeps whatever
    // state it had.
    test::clickRow(list, 2, [](const QRect& row) { return FindingRowPainter::checkRect(row, nullptr); });
    EXPECT_EQ(model.selected(), (Model::Paths{"/h/slack", "/h/stale"})) << "a blocked row cannot be unticked";
    // The blocked finding is still selected and still counts with its 50 bytes, while the stale
    // path has no finding to take a size from.
    EXPECT_EQ(view.selectedBytes(), 50) << "a stale path adds nothing";

    auto* selectAll = view.findChild<QCheckBox*>("selectAll");
    ASSERT_NE(selectAll, nullptr);
    EXPECT_FALSE(selectAll->isChecked());
    const QPoint box(6, selectAll->height() / 2);  // on the check box itself: the row is as wide as the page
    QTest::mouseClick(selectAll, Qt::LeftButton, {}, box);
    EXPECT_EQ(model.selected(), Model::Paths{"/h/free"}) << "the selection is replaced, the blocked one unticked";
    EXPECT_TRUE(selectAll->isChecked());
    // The box is checked now, so a second click clears the selection instead of filling it.
    QTest::mouseClick(selectAll, Qt::LeftButton, {}, box);
    EXPECT_TRUE(model.selected().empty());

    auto* empty = view.findChild<QPushButton*>("emptyTrash");
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(empty->isEnabled()) << "an empty Trash plan cannot be emptied";
    auto* open = view.findChild<QPushButton*>("openTrash");
    ASSERT_NE(open, nullptr);
    QTest::mouseClick(open, Qt::LeftButton);
    // The workspace double notes the request instead of opening a folder, and the address is built
    // from the home given to the model.
    EXPECT_EQ(doubles.workspace->calls, std::vector<std::string>{"open file:///nonexistent/home/.Trash"});
}

// One row of the table: the findings and selection put into the model, and the state expected of
// the box that selects all.
struct SelectAllCase {
    const char* name;
    std::vector<Finding> findings;
    Model::Paths selected;
    bool busy;
    bool checked;
    bool enabled;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const SelectAllCase& c, std::ostream* out) { *out << c.name; }

class SelectAllState : public ::testing::TestWithParam<SelectAllCase> {};

TEST_P(SelectAllState, FollowsTheSelectableFindings) {
    test::TestFacilities doubles;
    RunningApplication slack;
    slack.pid = 9;
    slack.bundleIdentifier = "com.tinyspeck.slackmacgap";
    doubles.workspace->running = {slack};
    Model model(nullptr, doubles.facilities("/nonexistent/home"));
    model.refreshRunning();
    model.setFindings(GetParam().findings);
    model.setSelected(GetParam().selected);
    model.setScanned(true);
    model.setBusy(GetParam().busy);
    // The page is built after the model is filled, so these cases check the state it starts with.
    // Changes made while it is open are covered by the list tests below.
    CleanView view(model);
    auto* selectAll = view.findChild<QCheckBox*>("selectAll");
    ASSERT_NE(selectAll, nullptr);
    EXPECT_EQ(selectAll->isChecked(), GetParam().checked);
    EXPECT_EQ(selectAll->isEnabled(), GetParam().enabled);
}

// Two findings that can be ticked, in different categories, and one blocked by the application
// that the test above reports as running.
const Finding kFree = finding("/h/free", "Mezipaměti", 100);
const Finding kOther = finding("/h/other", "Záznamy", 10);
const Finding kSlack = finding("/h/slack", "Mezipaměti", 50, {"com.tinyspeck.slackmacgap"});

// The box is checked when there is at least one selectable finding and all of them are selected;
// stale and blocked paths change nothing either way. It is enabled when something is selectable
// and the model is not busy. In "oneSelectableUnticked" two paths are selected, but one of them is
// not among the findings and the other finding, /h/other, is missing, so the box stays clear.
// "busy" keeps the check and only disables the box.
INSTANTIATE_TEST_SUITE_P(
    Table, SelectAllState,
    ::testing::Values(SelectAllCase{"noFindings", {}, {}, false, false, false},
                      SelectAllCase{"everySelectableTicked", {kSlack, kFree, kOther}, {"/h/free", "/h/other"}, false,
                                    true, true},
                      SelectAllCase{"alsoStaleAndBlockedTicked", {kFree, kSlack, kOther},
                                    {"/h/free", "/h/other", "/h/slack", "/h/gone"}, false, true, true},
                      SelectAllCase{"oneSelectableUnticked", {kFree, kOther}, {"/h/free", "/h/slack"}, false, false,
                                    true},
                      SelectAllCase{"lastSelectableUnticked", {kFree, kSlack, kOther}, {"/h/free"}, false, false, true},
                      SelectAllCase{"onlyBlockedFindings", {kSlack}, {"/h/slack"}, false, false, false},
                      SelectAllCase{"busy", {kFree}, {"/h/free"}, true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The page is a member, so it is built over an empty model before SetUp runs. Everything it shows
// got there through the model's later changes.
class CleanList : public ::testing::Test {
protected:
    void SetUp() override {
        // At 4 MB this is the largest single finding, yet its category comes second, because the
        // caches add up to 3 + 2 = 5 MB.
        Finding review = finding("/h/Library/Logs/velký.log", "Záznamy", 4'000'000);
        review.level = Level::review;
        review.why = "Záznam aplikace";
        review.effect = "Nic se nestane.";
        // The third name holds "%1" and a tag, which text substitution or rich text would alter.
        // It must reach the list unchanged.
        m_model.setFindings({finding("/h/Library/Caches/a", "Mezipaměti", 3'000'000), review,
                             finding("/h/Library/Caches/%1 <b>x.log", "Mezipaměti", 2'000'000)});
        m_model.setSelected({"/h/Library/Caches/a"});
        m_model.setScanned(true);
        m_view.resize(1000, 700);
        m_view.show();
    }

    test::TestFacilities m_doubles;
    // Members are built in the order written: the model needs the doubles and the page needs the
    // model. Destruction runs the other way, so the page goes first.
    Model m_model{nullptr, m_doubles.facilities("/nonexistent/home")};
    CleanView m_view{m_model};
};

TEST_F(CleanList, ShowsEveryFindingUnderItsCategoryWithItsTickAndTexts) {
    QAbstractItemView& list = *m_view.findingList();
    EXPECT_EQ(test::texts(list), (QStringList{"Mezipaměti", "a", "%1 <b>x.log", "Záznamy", "velký.log", "Koš", {}}))
        << "the larger category first, names as they are";
    const std::vector<QVariant> ticks = test::values(list, Qt::CheckStateRole);
    ASSERT_EQ(ticks.size(), 7u);
    EXPECT_EQ(ticks[1].toInt(), Qt::Checked);
    EXPECT_EQ(ticks[2].toInt(), Qt::Unchecked);
    // Row 4 is the log. Its reason and its effect are joined by a space into one explanation.
    EXPECT_EQ(test::texts(list, FindingRows::explanationRole)[4], QStringLiteral("Záznam aplikace Nic se nestane."));
    EXPECT_EQ(test::texts(list, FindingRows::bytesRole)[4], QStringLiteral("4 MB"));
    EXPECT_FALSE(test::values(list, FindingRows::safeRole)[4].toBool());
}

TEST_F(CleanList, ACheckBoxTicksItsOwnFindingAndTheListKeepsItsPlace) {
    QAbstractItemView& list = *m_view.findingList();
    const auto check = [](const QRect& row) { return FindingRowPainter::checkRect(row, nullptr); };
    test::clickRow(list, 2, check);
    EXPECT_EQ(m_model.selected(), (Model::Paths{"/h/Library/Caches/a", "/h/Library/Caches/%1 <b>x.log"}));
    test::clickRow(list, 1, check);
    EXPECT_EQ(m_model.selected(), Model::Paths{"/h/Library/Caches/%1 <b>x.log"});
    EXPECT_EQ(test::values(list, Qt::CheckStateRole)[1].toInt(), Qt::Unchecked);
    // The whole header rectangle is offered for the click, since a header has no tick box of its
    // own.
    test::clickRow(list, 0, [](const QRect& header) { return header; });
    EXPECT_EQ(m_model.selected().size(), 1u) << "a header takes no click";

    auto* empty = m_view.findChild<QPushButton*>("emptyTrash");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible()) << "the Trash row stays on the list";
    m_model.setTrash(TrashPlan{});
    // The same findings are set again to make the page rebuild its list. The Trash button sits in
    // a row of that list, so it has to survive the rebuild, which the round of events below lets
    // finish.
    m_model.setFindings(m_model.findings());
    QApplication::processEvents();
    EXPECT_TRUE(empty->isVisible()) << "and comes back after the findings are listed anew";
}

// The total beside "Odstranit vybrané…" and the state of "Označit vše"
// after each step of a user's clicking, and after the list is found anew.
TEST_F(CleanList, TheSelectedTotalFollowsEveryTickSelectAllAndANewList) {
    QAbstractItemView& list = *m_view.findingList();
    auto* summary = m_view.findChild<SelectionSummary*>();
    auto* selectAll = m_view.findChild<QCheckBox*>("selectAll");
    ASSERT_NE(summary, nullptr);
    ASSERT_NE(selectAll, nullptr);
    // Returns an action to be run later by a step. The row is captured by value, because the
    // parameter is gone by the time the step runs.
    const auto tick = [&](int row) {
        return [&, row] { test::clickRow(list, row, [](const QRect& r) { return FindingRowPainter::checkRect(r, nullptr); }); };
    };
    const auto clickSelectAll = [&] { QTest::mouseClick(selectAll, Qt::LeftButton, {}, QPoint(6, selectAll->height() / 2)); };
    // The same path as the first finding with a smaller size, so a new list must replace the old
    // size as well as keep the tick.
    Finding grown = m_model.findings()[0];
    grown.measurement.bytes = 1'000'000;
    const Finding fresh = finding("/h/Library/Caches/nový", "Mezipaměti", 7'000'000);

    struct Step {
        const char* what;
        std::function<void()> act;
        std::int64_t count;  // the selected paths, as the summary shows them
        // The sum over selected paths that have a finding. A path without one still counts in the
        // number above but adds no bytes.
        std::int64_t bytes;
        bool all;
    };
    // Rows: 1 "a" (3 MB, ticked), 2 "%1 <b>x.log" (2 MB), 4 "velký.log" (4 MB).
    const std::vector<Step> steps{
        {"as listed", [] {}, 1, 3'000'000, false},
        {"ticked", tick(2), 2, 5'000'000, false},
        {"unticked again", tick(2), 1, 3'000'000, false},
        {"the first unticked", tick(1), 0, 0, false},
        {"another category ticked", tick(4), 1, 4'000'000, false},
        {"all selected", clickSelectAll, 3, 9'000'000, true},
        {"one unticked after all", tick(4), 2, 5'000'000, false},
        {"ticked back", tick(4), 3, 9'000'000, true},
        {"nothing selected", clickSelectAll, 0, 0, false},
        {"all selected again", clickSelectAll, 3, 9'000'000, true},
        {"a new list keeps the paths that remain",
         [&] { m_model.setFindings({grown, fresh}); }, 3, 1'000'000, false},
        {"the newcomer ticked", [&] { QApplication::processEvents(); tick(2)(); }, 4, 8'000'000, true},
        {"a new selection", [&] { m_model.setSelected({fresh.path, "/h/gone"}); }, 2, 7'000'000, false},
    };
    // The steps build on each other, so their order matters. After the new list the three old
    // paths stay selected, but only "a" still has a finding, which gives 3 paths and 1 MB. Ticking
    // the newcomer adds 7 MB, for 4 paths and 8 MB, and checks the box because both listed
    // findings are ticked. The last step selects the newcomer and an unknown path: 2 paths, 7 MB,
    // box clear.
    for (const Step& step : steps) {
        step.act();
        // Read straight after the step, with no extra round of events, so the summary has to be up
        // to date as soon as the model has changed.
        EXPECT_EQ(summary->countText(), QLocale().toString(static_cast<qlonglong>(step.count))) << step.what;
        EXPECT_EQ(summary->bytesText(), byteText(step.bytes)) << step.what;
        EXPECT_EQ(m_view.selectedBytes(), step.bytes) << step.what;
        EXPECT_EQ(selectAll->isChecked(), step.all) << step.what;
    }
}

TEST(CleanPage, RowsAreMeasuredAgainForANewWidthNotForANewHeight) {
    test::TestFacilities doubles;
    Model model(nullptr, doubles.facilities("/nonexistent/home"));
    Finding wordy = finding("/h/Library/Caches/dlouhý", "Mezipaměti", 1000);
    wordy.why = "Mezipaměť aplikace, kterou si aplikace při dalším spuštění vytvoří znovu sama a bez ptaní.";
    wordy.effect = "První spuštění potom může trvat o něco déle, než jsi zvyklý, ale nic se neztratí ani nerozbije.";
    model.setFindings({wordy});
    model.setScanned(true);
    CleanView view(model);
    view.resize(1000, 700);
    view.show();
    QAbstractItemView& list = *view.findingList();
    // Pending resize and layout events are handled first; otherwise the height would still belong
    // to the previous width. Row 1 is the finding, below its category's header.
    const auto rowHeight = [&] {
        QApplication::processEvents();
        return list.visualRect(list.model()->index(1, 0)).height();
    };
    const int wide = rowHeight();
    // Only the height changes here, from 700 to 500, so the wrapping and the row stay the same.
    view.resize(1000, 500);
    EXPECT_EQ(rowHeight(), wide);
    view.resize(520, 500);
    EXPECT_GT(rowHeight(), wide) << "the explanation wraps on more lines in a narrower list";
    view.resize(1000, 600);
    // Back at the first width the row must shrink again, so a height measured for the narrow list
    // may not be kept.
    EXPECT_EQ(rowHeight(), wide);
}

TEST(CleanPage, BeforeTheFirstScanTheHintStaysUnderTheBanners) {
    test::TestFacilities doubles;
    Model model(nullptr, doubles.facilities("/nonexistent/home"));
    CleanView view(model);
    view.resize(1000, 700);
    view.show();
    QApplication::processEvents();
    // The hint is recognised by its opening words and looked for only among labels, so a change of
    // that sentence has to be made here too.
    QLabel* hint = nullptr;
    for (QLabel* label : view.findChildren<QLabel*>())
        if (label->text().startsWith(QStringLiteral("Sken jen čte."))) hint = label;
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    // A label stretched by the layout would be taller than its own hint and its text would drift
    // towards the middle of the page.
    EXPECT_EQ(hint->height(), hint->sizeHint().height());
    // The position is mapped to the page, because the label's own coordinates are relative to its
    // parent. Under 200 of 700 pixels means the top part.
    EXPECT_LT(hint->mapTo(&view, QPoint()).y(), 200);
}

TEST(CleanPage, SaysOnceWhichDiskCannotKeepItsItemsApart) {
    test::TestFacilities doubles;
    Model model(nullptr, doubles.facilities("/nonexistent/home"));
    const QString temporary = QDir::tempPath();
    // A folder that really exists is needed, since the note names the disk it lies on. Links in
    // the path are resolved, so the findings carry the real location.
    const std::string folder = QDir(temporary).canonicalPath().toStdString();
    Finding first = finding(folder + "/a", "Mezipaměti", 300);
    Finding second = finding(folder + "/b", "Mezipaměti", 200);
    // Both findings lie on the same disk, which is what makes a single note the right answer.
    first.unmarked = second.unmarked = true;
    model.setFindings({first, second, finding("/h/marked", "Mezipaměti", 100)});
    model.setTrash(TrashPlan{});
    model.setScanned(true);
    CleanView view(model);
    view.resize(1000, 700);
    view.show();
    QApplication::processEvents();

    // The expected disk name is worked out on the machine running the test, so no mount point is
    // written into it.
    const QString disk = QStorageInfo(QString::fromStdString(folder)).rootPath();
    QStringList notes;
    for (QLabel* label : view.findChildren<QLabel*>())
        if (label->isVisible() && label->text().contains(QStringLiteral("neuchovává"))) notes << label->text();
    ASSERT_EQ(notes.size(), 1) << "one note for the disk, none per finding";
    EXPECT_EQ(notes[0], QStringLiteral("Disk %1 neuchovává, kdy položky vznikly, takže by je aplikace později "
                                       "nepoznala. Co na něm najde, nechá na místě a nezapočítá.")
                            .arg(disk));

    QAbstractItemView& list = *view.findingList();
    ASSERT_EQ(test::texts(list, FindingRows::pathRole)[1], QString::fromStdString(first.path));
    test::clickRow(list, 1, [](const QRect& row) { return FindingRowPainter::checkRect(row, nullptr); });
    EXPECT_TRUE(model.selected().empty()) << "a row the note says stays where it is takes no tick";
    auto* summary = view.findChild<SelectionSummary*>();
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->bytesText(), byteText(0)) << "nor is it counted as space to free";
    // Rows 1 and 2 are the two unmarked findings and row 3 is the ordinary one, so only the last
    // of these can be ticked.
    EXPECT_FALSE(test::values(list, FindingRows::tickableRole)[1].toBool());
    EXPECT_TRUE(test::values(list, FindingRows::tickableRole)[3].toBool());

    auto* selectAll = view.findChild<QCheckBox*>("selectAll");
    ASSERT_NE(selectAll, nullptr);
    QTest::mouseClick(selectAll, Qt::LeftButton, {}, QPoint(6, selectAll->height() / 2));
    EXPECT_EQ(model.selected(), Model::Paths{"/h/marked"}) << "what cannot be set aside is not chosen with the rest";
    // The box counts as checked although two rows stay unticked, because only rows that can be
    // ticked matter to it.
    EXPECT_TRUE(selectAll->isChecked());

    model.setFindings({finding("/h/marked", "Mezipaměti", 100)});
    QApplication::processEvents();
    // A label may outlive its use in a hidden state, so only a visible one with this text counts
    // as a note left behind.
    for (QLabel* label : view.findChildren<QLabel*>())
        EXPECT_FALSE(label->isVisible() && label->text().contains(QStringLiteral("neuchovává")))
            << "gone with the findings it spoke of";
}

} // namespace
} // namespace velmora
