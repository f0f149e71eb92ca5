// The pages' painted lists by keyboard alone: Tab brings the focus to the
// list's first item (never a header), Space switches the current row's box
// through the rules a click meets, the arrows move the current row, and Tab
// reaches a row's buttons, which Space or Enter presses.
#include "Controls/RowList.h"
#include "Model/Model.h"
#include "Model/WorkPool.h"
#include "Pages/Apps/AppsView.h"
#include "Pages/Apps/OrphansView.h"
#include "Pages/Cleaning/CleanView.h"
#include "Pages/Disk/DuplicatesView.h"
#include "Pages/Disk/StorageView.h"
#include "Pages/Safety/HistoryView.h"
#include "VelmoraMain/Doubles/TestFacilities.h"

#include <QTabBar>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace velmora {
namespace {

// What a row of a table plants in the model, the page that shows it, and what the keys should leave behind.
struct ListCase {
    // Also becomes the test's name suffix, so it must be unique in the table and hold just
    // letters, digits and underscores.
    const char* rule;
    const char* list;                                    // the list's object name
    std::function<void(Model&, Fixture&)> plant;         // the items the list shows
    std::function<QWidget*(Model&)> page;
    // Each key is sent to the list itself, Tab included, so moving to a row's button must work
    // without the list giving up the focus to another widget.
    std::vector<Qt::Key> keys;                           // pressed once the list has the focus
    std::function<std::vector<std::string>(Model&, const test::TestFacilities&)> result;
    // Compared element by element: paths have to be written in sorted order, calls in the order
    // they were made.
    std::vector<std::string> expected;                   // paths relative to the fixture's home, or calls
};

// Lets GoogleTest name the failing row by its rule; the std::function members have no readable
// form.
void PrintTo(const ListCase& c, std::ostream* out) { *out << c.rule; }

// Cuts the home folder and the slash after it, so "<home>/Downloads/a" becomes "Downloads/a". The
// prefix is not checked, so the paths must lie under the home. Sorting makes the comparison
// independent of the order in which the model holds them.
std::vector<std::string> sorted(const Model::Paths& paths, const Fixture& fixture) {
    std::vector<std::string> relative;
    for (const std::string& path : paths) relative.push_back(path.substr(fixture.home().size() + 1));
    std::ranges::sort(relative);
    return relative;
}

// Level and size are the same for all findings made here, so a row of the table tells them apart
// by path and category alone.
Finding finding(const std::string& path, const std::string& category) {
    Finding result;
    result.path = path;
    result.category = category;
    result.level = Level::safe;
    result.measurement.bytes = 1000;
    return result;
}

InstalledApp app(const std::string& path) {
    InstalledApp result;
    result.path = path;
    result.name = "Editor";
    return result;
}

// One group of three equal copies, described in the report alone: nothing is written to disk here.
// Three is enough to tick two and still have one that must be kept.
DuplicateReport threeCopies(const std::string& home) {
    DuplicateReport report;
    DuplicateGroup group{std::string(64, 'a'), 1000, {}};
    for (const char* name : {"a", "b", "c"}) group.files.push_back({home + "/Downloads/" + name, {}, {}});
    // The group is copied into the report, so its files have to be complete before this line.
    report.groups.push_back(group);
    return report;
}

class ListKeys : public ::testing::TestWithParam<ListCase> {
protected:
    // The order of these members matters: the model is built from the fixture and the doubles, so
    // both are declared before it and outlive it.
    std::shared_ptr<Fixture> m_fixture = std::make_shared<Fixture>();
    test::TestFacilities m_doubles;
    std::unique_ptr<Model> m_model = std::make_unique<Model>(m_fixture, m_doubles.facilities());
    std::unique_ptr<QWidget> m_page;

    void TearDown() override {
        // A page may have started a load on the pool; it ends before the model goes.
        workPool()->waitForDone();
        // Finished jobs may have queued events for this thread, and handling one may queue
        // another, hence several passes while page and model still exist.
        for (int pass = 0; pass < 3; ++pass) QCoreApplication::processEvents();
        // The page was built on a reference to the model, so it has to go first.
        m_page.reset();
        m_model.reset();
    }
};

TEST_P(ListKeys, KeysActOnTheMarkedRow) {
    const ListCase& c = GetParam();
    // Gives the application pages one installed application; the "related" row picks this same
    // path. It comes before plant, so a row can still replace it.
    m_model->setInstalled({app("/A/Editor.app")});
    c.plant(*m_model, *m_fixture);
    m_page.reset(c.page(*m_model));
    m_page->resize(1100, 800);
    m_page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_page.get()));
    // Keyboard focus belongs to the active window, so without this the hasFocus check below could
    // fail although Tab worked.
    m_page->activateWindow();
    auto* list = m_page->findChild<RowListView*>(QString::fromLatin1(c.list));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->isVisible());

    // As Tab brings it there: the widget before the list passes the focus on.
    QWidget* before = list->previousInFocusChain();
    // Walks back past widgets that Tab could not have stopped on: those without tab focus, hidden
    // or disabled. The focus chain is a ring, so reaching the list again ends the search.
    while (before != list && !((before->focusPolicy() & Qt::TabFocus) && before->isVisible() && before->isEnabled()))
        before = before->previousInFocusChain();
    before->setFocus(Qt::TabFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(list->hasFocus());
    // Receiving the focus must already mark a current row, since the first key of several rows is
    // Space and acts on it at once.
    ASSERT_TRUE(list->currentIndex().isValid());
    EXPECT_TRUE(list->model()->flags(list->currentIndex()).testFlag(Qt::ItemIsEnabled)) << "an item, not a header";

    // keyClick delivers the events before it returns, so the result can be read right after the
    // loop.
    for (Qt::Key key : c.keys) QTest::keyClick(list, key);
    EXPECT_EQ(c.result(*m_model, m_doubles), c.expected);
}

// Turns a getter of the model, such as &Model::selected, into a result function for the table. The
// inner lambda keeps the member pointer by value because it outlives this call.
const auto paths = [](const Model::Paths& (Model::*chosen)() const) {
    return [chosen](Model& model, const test::TestFacilities&) {
        return sorted((model.*chosen)(), *model.fixture());
    };
};

// The desktop's calls with the home folder written as "~".
const auto calls = [](Model& model, const test::TestFacilities& doubles) {
    std::vector<std::string> shown;
    // Each call is taken as a copy, since the home folder is replaced in it; the double's own
    // record stays as it was. One occurrence is replaced per call, enough for "reveal
    // <home>/Downloads/b".
    for (std::string call : doubles.workspace->calls) {
        if (const auto at = call.find(model.home()); at != std::string::npos) call.replace(at, model.home().size(), "~");
        shown.push_back(call);
    }
    return shown;
};

// In copiesKeepTheLastOne the keys try to tick a, b and c in turn, and the third Space has no
// effect because it would leave no copy. In aCopysRevealButton Down moves to b, Tab to its button,
// and Return presses it. Page factories hand over a raw pointer that the test puts into m_page.
INSTANTIATE_TEST_SUITE_P(
    Lists, ListKeys,
    ::testing::Values(
        ListCase{"findingsTickedOverTheirHeaders", "findings",
                 [](Model& model, Fixture& fixture) {
                     // The expected a and b fit rows running b, c, a, with "Logy" above
                     // "Mezipaměti". The keys tick b, c and a, stepping over the header, then Up
                     // returns to c and Space unticks it.
                     model.setFindings({finding(fixture.path("a"), "Mezipaměti"), finding(fixture.path("b"), "Logy"),
                                        finding(fixture.path("c"), "Logy")});
                     model.setScanned(true);
                 },
                 [](Model& model) -> QWidget* { return new CleanView(model); },
                 {Qt::Key_Space, Qt::Key_Down, Qt::Key_Space, Qt::Key_Down, Qt::Key_Space, Qt::Key_Up, Qt::Key_Space},
                 paths(&Model::selected), {"a", "b"}},
        ListCase{"copiesKeepTheLastOne", "groups",
                 [](Model& model, Fixture& fixture) { model.setDuplicates(threeCopies(fixture.home())); },
                 [](Model& model) -> QWidget* { return new DuplicatesView(model); },
                 {Qt::Key_Space, Qt::Key_Down, Qt::Key_Space, Qt::Key_Down, Qt::Key_Space},
                 paths(&Model::dupSelected), {"Downloads/a", "Downloads/b"}},
        ListCase{"leftoversTickedAcrossGroups", "orphans",
                 [](Model& model, Fixture& fixture) {
                     // Two Down presses pass both files of the first group and land on the single
                     // file of the second, so a header that took a step would shift the tick.
                     model.setOrphans({Orphan{"org.zanikla", {{fixture.path("Library/Caches/org.zanikla.a"), "Po A", false, 30},
                                                              {fixture.path("Library/Logs/org.zanikla.a"), "Po A", false, 5}}},
                                       Orphan{"net.stara", {{fixture.path("Library/Preferences/net.stara.plist"), "Po B", false, 1}}}});
                 },
                 [](Model& model) -> QWidget* { return new OrphansView(model); },
                 {Qt::Key_Down, Qt::Key_Down, Qt::Key_Space},
                 paths(&Model::selectedOrphans), {"Library/Preferences/net.stara.plist"}},
        ListCase{"relatedFilesTickedAndUnticked", "related",
                 [](Model& model, Fixture& fixture) {
                     model.setPickedApp("/A/Editor.app");
                     model.setRelated({{fixture.path("Library/Caches/cz.vzor.Editor"), "Mezipaměť", true, 10},
                                       {fixture.path("Library/Application Support/cz.vzor.Editor"), "Data", false, 5}});
                     // One file starts ticked, so the first Space has to clear it; End then jumps
                     // to the last row and the second Space ticks that one.
                     model.setSelectedRelated({fixture.path("Library/Caches/cz.vzor.Editor")});
                 },
                 [](Model& model) -> QWidget* { return new AppsView(model); },
                 {Qt::Key_Space, Qt::Key_End, Qt::Key_Space},
                 paths(&Model::selectedRelated), {"Library/Application Support/cz.vzor.Editor"}},
        ListCase{"aCopysRevealButton", "groups",
                 [](Model& model, Fixture& fixture) { model.setDuplicates(threeCopies(fixture.home())); },
                 [](Model& model) -> QWidget* { return new DuplicatesView(model); },
                 {Qt::Key_Down, Qt::Key_Tab, Qt::Key_Return},
                 calls, {"reveal ~/Downloads/b"}},
        ListCase{"aLargeFilesButtons", "largest",
                 [](Model& model, Fixture& fixture) {
                     StorageMap map;
                     map.setTotal(fixture.home(), 1000);
                     map.setChildren(fixture.home(), {{fixture.path("big.bin"), 900, false, {}}});
                     // The list of largest files is a field of its own beside the children, so
                     // both are filled with the same file.
                     map.largest = {{fixture.path("big.bin"), 900, false, {}}};
                     model.setStorage(map);
                 },
                 [](Model& model) -> QWidget* {
                     auto* page = new StorageView(model);
                     // The list is on the second tab, which must be current before the test looks
                     // for a visible list.
                     page->findChild<QTabBar*>()->setCurrentIndex(1);
                     return page;
                 },
                 {Qt::Key_Right, Qt::Key_Space},
                 calls, {"reveal ~/big.bin"}},
        ListCase{"aFoldersIconsFromLeftToRight", "folders",
                 [](Model& model, Fixture& fixture) {
                     StorageMap map;
                     map.setTotal(fixture.home(), 1000);
                     map.setChildren(fixture.home(), {{fixture.path("Projects"), 900, true, {}}});
                     model.setStorage(map);
                     // The folder list shows the children of this path, so it has to match the key
                     // the children were stored under. The first Tab reaches the row's first icon,
                     // the second the one that reveals the folder.
                     model.setStoragePath(fixture.home());
                 },
                 [](Model& model) -> QWidget* { return new StorageView(model); },
                 {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Enter},
                 calls, {"reveal ~/Projects"}}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.rule); });

} // namespace
} // namespace velmora
