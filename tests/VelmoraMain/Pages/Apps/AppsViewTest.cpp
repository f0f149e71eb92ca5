// The applications page driven through its widgets: the uninstall area's
// four forms, search and size order, rows that follow every load, the
// related-file switches, and the detail pane without related files.
#include "Controls/PrimaryButton.h"
#include "Controls/RowList.h"
#include "Model/WorkPool.h"
#include "Pages/Apps/AppRows.h"
#include "Pages/Apps/AppsView.h"
#include "Pages/Apps/FileRows.h"
#include "Pages/Apps/SymbolNote.h"
#include "VelmoraMain/Doubles/HeldWorkPool.h"
#include "VelmoraMain/Doubles/ListRows.h"
#include "VelmoraMain/Doubles/PlantedApps.h"
#include "VelmoraMain/Doubles/TestFacilities.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <filesystem>

namespace velmora {
namespace {

// A pick or an operation the page started may still wait for its worker;
// let it finish on this thread before the model it resumes in goes away.
void settle() {
    // Workers come first, because a result they post after the last event pass would stay in the
    // queue. Several passes follow, since handling one result may post another event.
    workPool()->waitForDone();
    for (int pass = 0; pass < 3; ++pass) QCoreApplication::processEvents();
}

// Describes an application without creating anything on disk. The identifier is built from
// app.name because the name parameter has been moved from by then: Editor gives cz.vzor.Editor.
// Without a refusal the application counts as approved.
InstalledApp sampleApp(std::string path, std::string name, std::int64_t bytes, std::optional<Refusal> refusal = {}) {
    InstalledApp app;
    app.path = std::move(path);
    app.name = std::move(name);
    app.bundleId = "cz.vzor." + app.name;
    app.version = "1.0";
    app.source = "Mimo App Store";
    app.bytes = bytes;
    app.refusal = std::move(refusal);
    return app;
}

// visibleApps returns indexes into the installed list, already filtered and in display order. They
// are turned into names here so that a failed comparison is readable.
std::vector<std::string> names(const std::vector<InstalledApp>& installed, const QString& search, bool bySize) {
    std::vector<std::string> result;
    for (std::size_t i : AppRows::visibleApps(installed, search, bySize)) result.push_back(installed[i].name);
    return result;
}

TEST(AppsViewList, SearchIgnoresCaseAndSizeOrderIsStable) {
    // The list goes in alphabetically with sizes 50, 900, 50 and 70. By size that gives Editor
    // 900, Zvuk 70, then Čtečka and Kreslíř, whose tie at 50 only a stable sort leaves in the
    // order they came.
    const std::vector<InstalledApp> installed{sampleApp("/A/Čtečka.app", "Čtečka", 50), sampleApp("/A/Editor.app", "Editor", 900),
                                              sampleApp("/A/Kreslíř.app", "Kreslíř", 50),
                                              sampleApp("/A/Zvuk.app", "Zvuk", 70)};
    // The search text begins with Č, so ignoring case only for plain ASCII letters would not find
    // this application.
    EXPECT_EQ(names(installed, QStringLiteral("ČTE"), false), std::vector<std::string>{"Čtečka"});
    // Each sample identifier begins with cz.vzor, so searching identifiers would return the whole
    // list here. The same holds for /A and the paths below.
    EXPECT_TRUE(names(installed, QStringLiteral("cz.vzor"), false).empty()) << "the identifier is not searched";
    EXPECT_TRUE(names(installed, QStringLiteral("/A"), false).empty()) << "nor the path";
    EXPECT_EQ(names(installed, {}, true),
              (std::vector<std::string>{"Editor", "Zvuk", "Čtečka", "Kreslíř"}))
        << "equal sizes keep their alphabetical order";
}

// One row of the table. The refusal, the folder, the helper and the source are what the test sets
// up; the three flags after them and the lock text are what the page must then show.
struct AreaCase {
    // Also becomes the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* rule;
    std::optional<Refusal::Kind> refusal;
    bool systemApproves;  // the bundle lies in the sandbox's system Applications folder
    HelperState helper;
    const char* source;
    bool plainButton;
    bool homebrewNote;
    bool helperButton;
    const char* lock;  // the lock label's text, empty when none
    // Lets GoogleTest print the rule's name when a case fails, instead of the raw bytes of the
    // struct.
    friend std::ostream& operator<<(std::ostream& out, const AreaCase& c) { return out << c.rule; }
};

class UninstallArea : public ::testing::TestWithParam<AreaCase> {};

TEST_P(UninstallArea, FollowsTheRefusalTheSystemGuardAndTheHelper) {
    const AreaCase& c = GetParam();
    test::TestFacilities doubles;
    auto fixture = std::make_shared<Fixture>();
    Model model(fixture, doubles.facilities());
    // The system guard compares the item's volume with that of the root's Library folder.
    std::filesystem::create_directories(fixture->root() + "/sys/Library");
    // The system guard accepts the bundle only in the first of these folders. The second gives the
    // case in which the helper is on and still may not be used.
    const std::string folder = c.systemApproves ? fixture->root() + "/sys/Applications" : fixture->applications();
    const std::string path = test::plantApp(folder, "Nástroj", "cz.vzor.nastroj");
    std::optional<Refusal> refusal;
    // The path given here reappears at the end of the lock text in the excluded case.
    if (c.refusal) refusal = Refusal(*c.refusal, "/Applications");
    InstalledApp app = sampleApp(path, "Nástroj", 1000, refusal);
    app.source = c.source;
    // The list is set before the pick, so the picked path names an application the model already
    // knows.
    model.setInstalled({app});
    model.setPickedApp(path);

    AppsView view(model);
    // The helper's state is set after the view is built, so the view has to follow the change and
    // not just read it once.
    model.setHelper(c.helper);
    auto* plain = view.findChild<PrimaryButton*>(QStringLiteral("uninstall"));
    auto* helper = view.findChild<PrimaryButton*>(QStringLiteral("systemUninstall"));
    auto* lock = view.findChild<SymbolNote*>(QStringLiteral("lock"));
    ASSERT_TRUE(plain && helper && lock);
    // The view is never shown, and isVisible is false for every child of a window that is not
    // shown. isHidden tells only whether the widget itself was hidden, which is the page's
    // decision.
    EXPECT_EQ(!plain->isHidden(), c.plainButton);
    EXPECT_EQ(!helper->isHidden(), c.helperButton);
    EXPECT_EQ(lock->isHidden(), std::string(c.lock).empty());
    if (!lock->isHidden()) {
        EXPECT_EQ(lock->text().toStdString(), c.lock);
    }
    const auto labels = view.findChildren<QLabel*>();
    // Searches all labels by text, since the note is not looked up by an object name. It counts
    // only when the label itself is not hidden.
    const bool note = std::ranges::any_of(labels, [](QLabel* label) {
        return !label->isHidden() && label->text() == QStringLiteral("Nainstalovaná přes Homebrew, ten si ji bude dál pamatovat.");
    });
    EXPECT_EQ(note, c.homebrewNote);

    model.setBusy(true);
    // Being enabled does not depend on being visible, so both buttons are checked in all six
    // forms, even where one is hidden.
    EXPECT_FALSE(plain->isEnabled());
    EXPECT_FALSE(helper->isEnabled());
    EXPECT_FALSE(view.findChild<QPushButton*>(QStringLiteral("reload"))->isEnabled());
    EXPECT_TRUE(view.appList()->isEnabled()) << "the list still works";

    if (c.helperButton) {
        // click() does nothing on a disabled button, so the busy state has to be cleared first.
        model.setBusy(false);
        helper->click();
        // Either an error or the confirmation ends the wait. The check is that the click led to an
        // outcome, not which one.
        EXPECT_TRUE(QTest::qWaitFor([&] { return model.error() || model.confirmSystem(); }, 10000))
            << "the helper's road was started";
    }
    // The click may have left work that still refers to the model and the view, which are
    // destroyed when this function ends.
    settle();
}

// Neighbouring rows differ in little, so each shows what one input does. The first two differ only
// in the source, the next two only in the helper, and the fifth differs from the third only in the
// folder. The last one comes from Homebrew and yet shows no Homebrew note, because a refusal
// leaves only the explanation.
INSTANTIATE_TEST_SUITE_P(
    Forms, UninstallArea,
    ::testing::Values(
        AreaCase{"approvedShowsTheButton", std::nullopt, false, HelperState::off, "Mimo App Store", true, false, false, ""},
        AreaCase{"homebrewAddsItsNote", std::nullopt, false, HelperState::off, "Homebrew", true, true, false, ""},
        AreaCase{"systemOwnedWithHelperOn", Refusal::Kind::otherOwner, true, HelperState::on, "Mimo App Store", false,
                 false, true, ""},
        AreaCase{"systemOwnedWithHelperOff", Refusal::Kind::otherOwner, true, HelperState::off, "Mimo App Store",
                 false, false, false, "Aplikaci vlastní systém. Nejdřív zapni pomocníka v části Systém."},
        AreaCase{"otherOwnerTheSystemGuardRefuses", Refusal::Kind::otherOwner, false, HelperState::on,
                 "Mimo App Store", false, false, false,
                 "Zatím nejde odinstalovat. Položka patří systému nebo jinému uživateli."},
        AreaCase{"anyOtherRefusalExplains", Refusal::Kind::excluded, false, HelperState::on, "Homebrew", false, false,
                 false, "Zatím nejde odinstalovat. Na tvém seznamu „nikdy nemazat“: /Applications"}),
    [](const ::testing::TestParamInfo<AreaCase>& info) { return std::string(info.param.rule); });

// Shows the page with two applications that exist only in the model, Editor in row 0 and Zvuk in
// row 1. The page is really shown, so clicks, visibility and heights can be tested.
class AppsPage : public ::testing::Test {
protected:
    void SetUp() override {
        m_fixture = std::make_shared<Fixture>();
        m_model = std::make_unique<Model>(m_fixture, m_doubles.facilities());
        m_model->setInstalled({sampleApp("/A/Editor.app", "Editor", 900), sampleApp("/A/Zvuk.app", "Zvuk", 70)});
        m_view = std::make_unique<AppsView>(*m_model);
        m_view->resize(1000, 700);
        m_view->show();
        // The view owns this list, so the pointer is valid only until m_view is reset.
        m_list = m_view->appList();
    }
    // The row counts what is listed at the moment, so a filter changes which application it means.
    // visualRect gives viewport coordinates, hence the click goes to the viewport and not to the
    // list itself.
    void clickApp(int row) {
        QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, m_list->visualRect(m_list->model()->index(row, 0)).center());
    }
    void TearDown() override {
        // The order matters: pending work finishes while the view and the model still exist, then
        // the view goes before the model it refers to.
        settle();
        m_view.reset();
        m_model.reset();
    }

    test::TestFacilities m_doubles;
    std::shared_ptr<Fixture> m_fixture;
    std::unique_ptr<Model> m_model;
    std::unique_ptr<AppsView> m_view;
    QAbstractItemView* m_list = nullptr;
};

// A load that finds no application says so and where it looked, rather than
// leaving an empty list beside "Vyber aplikaci vlevo."; before any load has
// ended (another operation ended and cleared the busy state meanwhile), it
// says that none has looked yet.
TEST(AppsPageEmpty, ALoadThatFindsNothingSaysWhereItLooked) {
    test::TestFacilities doubles;
    Model model(std::make_shared<Fixture>(), doubles.facilities());
    // Holds back the work the page starts, so the state before the first load has ended can be
    // looked at for as long as needed.
    test::HeldWorkPool held;
    AppsView view(model);
    view.resize(1000, 700);
    view.show();
    // Collects the texts a user would see. isVisibleTo also takes hidden parents up to the view
    // into account, which isHidden on the label alone would miss.
    const auto shown = [&view] {
        QStringList texts;
        for (QLabel* label : view.findChildren<QLabel*>())
            if (label->isVisibleTo(&view) && !label->text().isEmpty()) texts << label->text();
        return texts;
    };
    ASSERT_TRUE(model.busy()) << "showing the page starts the load";
    // Stands for another operation that ends while the load is still held. No longer busy must not
    // be taken for loaded.
    model.setBusy(false);
    EXPECT_TRUE(shown().contains("Aplikace jsem zatím nenačetl.")) << shown().join('|').toStdString();
    held.release();
    // The busy state was cleared by hand above, so it proves nothing alone. Only the read flag
    // shows that the load has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.busy() && model.appsLoad().read; }, 20000));
    ASSERT_TRUE(model.installed().empty());
    EXPECT_TRUE(shown().contains("V /Applications ani v ~/Applications jsem žádnou aplikaci nenašel."))
        << shown().join('|').toStdString();
    EXPECT_FALSE(shown().contains("Vyber aplikaci vlevo."));

    // Setting the list is enough to swap the two texts; no further load is needed.
    model.setInstalled({sampleApp("/A/Editor.app", "Editor", 900)});
    EXPECT_TRUE(shown().contains("Vyber aplikaci vlevo."));
    EXPECT_FALSE(shown().contains("V /Applications ani v ~/Applications jsem žádnou aplikaci nenašel."));
}

TEST_F(AppsPage, ChoosingARowPicksAndFilteringKeepsTheDetail) {
    ASSERT_EQ(m_list->model()->rowCount(), 2);
    EXPECT_EQ(m_view->findChild<QPushButton*>(QStringLiteral("reload"))->text(), QStringLiteral("Načíst znovu"));
    // Row 1 is Zvuk, which the filter below then removes from the list.
    clickApp(1);
    EXPECT_EQ(m_model->pickedApp(), "/A/Zvuk.app");
    EXPECT_EQ(m_list->selectionModel()->selectedIndexes().size(), 1);

    auto* search = m_view->findChild<QLineEdit*>(QStringLiteral("search"));
    // Only Editor contains edi, so the picked application disappears from the list while it stays
    // picked in the model.
    QTest::keyClicks(search, QStringLiteral("edi"));
    EXPECT_EQ(test::texts(*m_list), QStringList{"Editor"});
    EXPECT_EQ(m_model->pickedApp(), "/A/Zvuk.app") << "filtering is no new choice";
    EXPECT_TRUE(m_list->selectionModel()->selectedIndexes().isEmpty()) << "the chosen one is not listed";
    const auto labels = m_view->findChildren<QLabel*>();
    EXPECT_TRUE(std::ranges::any_of(labels, [](QLabel* label) {
        return label->isVisibleTo(label->window()) && label->text() == QStringLiteral("Zvuk");
    })) << "the detail pane still shows the chosen application";

    search->clear();
    // By size Editor with 900 still comes before Zvuk with 70, so the order stays the same. What
    // is tested is that the selection returns once its row is listed again.
    m_view->findChild<QCheckBox*>(QStringLiteral("bySize"))->click();
    EXPECT_EQ(test::texts(*m_list), (QStringList{"Editor", "Zvuk"}));
    ASSERT_EQ(m_list->selectionModel()->selectedIndexes().size(), 1) << "the choice is shown again";
    // Identifies the selected row by its path, so the check does not depend on where the order
    // puts it.
    EXPECT_EQ(m_list->selectionModel()->selectedIndexes().front().data(AppRows::pathRole).toString(),
              QStringLiteral("/A/Zvuk.app"));
}

TEST_F(AppsPage, RowsFollowALoadThatListsTheSameBundles) {
    m_model->setPickedApp("/A/Zvuk.app");
    // Both paths stay the same while a version, a size and a source change. Comparing paths alone
    // would find no difference and leave old facts in the rows.
    InstalledApp editor = sampleApp("/A/Editor.app", "Editor", 1'500'000);
    editor.version = "2.0";
    InstalledApp sound = sampleApp("/A/Zvuk.app", "Zvuk", 70);
    sound.source = "App Store";
    m_model->setInstalled({editor, sound});
    EXPECT_EQ(test::texts(*m_list, AppRows::factsRole), (QStringList{"2.0 · Mimo App Store", "1.0 · App Store"}));
    // Sizes use decimal units and a Czech decimal comma: 1 500 000 bytes become 1,5 MB.
    EXPECT_EQ(test::texts(*m_list, AppRows::bytesRole)[0], QStringLiteral("1,5 MB"));
    ASSERT_EQ(m_list->selectionModel()->selectedIndexes().size(), 1) << "the choice stays";
    EXPECT_EQ(m_list->selectionModel()->selectedIndexes().front().row(), 1);
}

TEST_F(AppsPage, WithoutRelatedFilesTheDetailStaysAtTheTop) {
    m_model->setPickedApp("/A/Editor.app");
    // Lets the layout finish, because the heights below are not settled until pending events have
    // been handled.
    QApplication::processEvents();
    const auto labels = m_view->findChildren<QLabel*>();
    const auto name = std::ranges::find_if(labels, [](QLabel* label) {
        return label->isVisible() && label->text() == QStringLiteral("Editor");
    });
    ASSERT_NE(name, labels.end());
    // A label exactly as high as its size hint has not been stretched to fill spare room.
    EXPECT_EQ((*name)->height(), (*name)->sizeHint().height());
    const auto none = std::ranges::find_if(labels, [](QLabel* label) {
        return label->isVisible() && label->text() == QStringLiteral("Žádné jsem nenašel.");
    });
    ASSERT_NE(none, labels.end());
    EXPECT_EQ((*none)->height(), (*none)->sizeHint().height());
    // The position is measured from the top of the view, which is 700 high. Lines spread over the
    // pane would push this last one below 400.
    EXPECT_LT((*none)->mapTo(m_view.get(), QPoint()).y(), 400) << "the pane's lines are not spread over its height";
}

TEST_F(AppsPage, RelatedSwitchesAndSelectAllFollowTheChoice) {
    auto* all = m_view->findChild<QCheckBox*>(QStringLiteral("selectAll"));
    auto* parts = m_view->findChild<SymbolNote*>(QStringLiteral("systemParts"));
    ASSERT_TRUE(all && parts);
    m_model->setPickedApp("/A/Editor.app");
    // Without related files there is nothing to switch, so the box must be disabled and also
    // unchecked; zero of zero does not count as all chosen.
    EXPECT_FALSE(all->isEnabled()) << "nothing to choose";
    EXPECT_FALSE(all->isChecked());
    EXPECT_TRUE(parts->isHidden());

    const std::string home = m_model->home();
    // Two files of 10 and 5 bytes, of which only the first is then selected. This gives the state
    // between none and all.
    m_model->setRelated({{home + "/Library/Caches/cz.vzor.Editor", "Mezipaměť", true, 10},
                         {home + "/Library/Application Support/cz.vzor.Editor", "Data", false, 5}});
    m_model->setSelectedRelated({home + "/Library/Caches/cz.vzor.Editor"});
    m_model->setSystemParts({"/Library/LaunchDaemons/cz.vzor.Editor.helper.plist"});
    EXPECT_FALSE(parts->isHidden());
    // Only the end of the text is compared: a colon, a new line and the path. The words before it
    // may change freely.
    EXPECT_TRUE(parts->text().endsWith(QStringLiteral(":\n/Library/LaunchDaemons/cz.vzor.Editor.helper.plist")));
    EXPECT_FALSE(all->isChecked());

    // One of two files is chosen, so this click adds the missing one and does not clear the
    // choice.
    QTest::mouseClick(all, Qt::LeftButton);
    EXPECT_EQ(m_model->selectedRelated().size(), 2u);
    auto* related = m_view->findChild<RowListView*>(QStringLiteral("related"));
    ASSERT_NE(related, nullptr);
    ASSERT_EQ(related->model()->rowCount(), 2);
    // Row 1 is the file that was not selected before, so its check mark can only come from the
    // click above.
    EXPECT_EQ(test::values(*related, Qt::CheckStateRole)[1].toInt(), Qt::Checked);
    // The row shortens the home folder to ~, while the tooltip keeps the full path.
    EXPECT_EQ(test::texts(*related)[0], QStringLiteral("~/Library/Caches/cz.vzor.Editor"));
    EXPECT_EQ(test::texts(*related, Qt::ToolTipRole)[0].toStdString(), home + "/Library/Caches/cz.vzor.Editor");
    EXPECT_EQ(test::texts(*related, FileRows::bytesRole)[1], QStringLiteral("5 bajtů"));

    m_model->setBusy(true);
    // Clicks inside the check box's own rectangle in row 1. That clears the second file, so only
    // the cache stays selected and the select-all box goes back to unchecked.
    test::clickRow(*related, 1, [related](const QRect& row) { return FileRowPainter::checkRect(row, related); });
    EXPECT_EQ(m_model->selectedRelated(), Model::Paths{home + "/Library/Caches/cz.vzor.Editor"})
        << "switches still respond while busy";
    EXPECT_FALSE(all->isChecked());
}

} // namespace
} // namespace velmora
