// The roads of a never-delete list whose file is damaged or denied to its
// user, on the whole window over a sandbox home. The launch stops, and the
// banner names the file and what is wrong; the sidebar marks "Výjimky",
// which says it once and sets the file aside beside a new list, kept byte for
// byte; the launch then goes on: the history is read, a scan runs and no
// page names the file. "Aplikace" meanwhile says why it has not looked into
// the folders, never that it found nothing there, and finds the
// applications once the list is set aside.
#include "Controls/Notices.h"
#include "Controls/RoundButton.h"
#include "Controls/RowList.h"
#include "Model/Model.h"
#include "Model/WorkPool.h"
#include "Pages/Apps/AppsView.h"
#include "Pages/Cleaning/SmartView.h"
#include "Pages/Safety/ExclusionsView.h"
#include "Pages/Safety/HistoryView.h"
#include "Shell/ContentView.h"
#include "Shell/MainWindow.h"
#include "Shell/PageHost.h"
#include "Shell/Sidebar.h"
#include "Shell/SidebarRow.h"
#include "Support/OrdinaryUser.h"
#include "VelmoraMain/Doubles/PlantedApps.h"
#include "VelmoraMain/Doubles/TestFacilities.h"
#include "VelmoraMain/Doubles/WindowScan.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace velmora {
namespace {

// A JSON array that stops inside its second string, with neither the closing quote nor the
// bracket. The first path is complete, so a lenient reader could take this for a list with one
// entry.
constexpr char kCutOff[] = "[\"\\/Users\\/ann\\/Fotky\",\"\\/Users\\/ann\\/Hudb";

// The texts of the page's labels that a user sees now.
QStringList shownTexts(const QWidget& page) {
    // isVisibleTo asks whether a label would show if the page did, so labels hidden within the
    // page are left out even when the page itself is not on screen.
    QStringList texts;
    for (const QLabel* label : page.findChildren<QLabel*>())
        if (label->isVisibleTo(&page) && !label->text().isEmpty()) texts << label->text();
    return texts;
}

// True when one label holds the whole text; a sentence split over two labels is not found.
bool says(const QWidget& page, const QString& part) {
    const QStringList texts = shownTexts(page);
    return std::ranges::any_of(texts, [&](const QString& text) { return text.contains(part); });
}

// Binary mode keeps line ends untouched, as the comparison is byte for byte. A file that cannot be
// opened yields an empty string, not an error.
std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The files beside the list whose names say they hold a damaged list.
std::vector<fs::path> setAsideFiles(const std::string& dataDir) {
    // Matches by the start of the name alone, since what follows the dash is not known to the
    // test. The list itself, "exclusions.json", does not match.
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dataDir))
        if (entry.path().filename().string().starts_with("exclusions.json.poškozený-")) found.push_back(entry.path());
    return found;
}

// Goes through a real click on the sidebar row, as a user would, and returns whatever page is then
// current. Callers cast the result to learn whether it is the page they wanted.
QWidget* open(MainWindow& window, Section section) {
    QTest::mouseClick(window.content().sidebar().row(section), Qt::LeftButton);
    return window.content().pageHost().currentPage();
}

class DamagedListWalkThrough : public ::testing::Test {
protected:
    void SetUp() override {
        // A core of its own quarantines one file while the list is still usable. That leaves an
        // entry in the history, which later proves that the resumed launch reads it.
        auto earlier = m_fixture->core(Mode::live);
        const CleanupPlan plan = earlier->prepare(
            {CleanupRequest{m_fixture->path("Downloads/instalace.dmg"), "Test", Destination::quarantine, std::nullopt}});
        ASSERT_EQ(plan.items.size(), 1u);
        ASSERT_EQ(earlier->execute(plan, false).size(), 1u);
        m_list = m_fixture->write("Library/Application Support/Velmora/exclusions.json", listBytes());
        // Permissions come after the write, because a file already set to mode 000 could not be
        // filled by an ordinary user.
        fs::permissions(m_list, listMode());
    }
    // Hooks for the parameterised fixture. GoogleTest calls SetUp on the fully built object, so
    // the overrides are in force by then.
    virtual const char* listBytes() const { return kCutOff; }
    virtual fs::perms listMode() const { return fs::perms::owner_read | fs::perms::owner_write; }
    // Lets background work end and its results arrive while the model still exists. The outcome of
    // the wait is dropped on purpose: it bounds the teardown and is no check.
    void TearDown() override {
        workPool()->waitForDone();
        (void)QTest::qWaitFor([&] { return !m_model.busy(); }, 10000);
        QCoreApplication::processEvents();
    }

    std::shared_ptr<Fixture> m_fixture = std::make_shared<Fixture>();
    test::TestFacilities m_doubles;
    // Built before SetUp runs, so before the damaged list is on disk; the fault is met no sooner
    // than the launch. It is declared after the fixture and the doubles it uses, so it is
    // destroyed before them.
    Model m_model{m_fixture, m_doubles.facilities()};
    std::string m_list;
};

// One way for the list to be unusable: what the file holds, who may read it, and the sentence the
// user should see.
struct WalkFault {
    const char* rule;
    const char* bytes;
    fs::perms mode;
    const char* damage;  // %1 is the list's path
};

void PrintTo(const WalkFault& c, std::ostream* os) { *os << c.rule; }

// Takes WithParamInterface and not TestWithParam, because the base class already derives from
// ::testing::Test and a second copy of that base would be ambiguous.
class UnusableListWalkThrough : public DamagedListWalkThrough, public ::testing::WithParamInterface<WalkFault> {
protected:
    const char* listBytes() const override { return GetParam().bytes; }
    fs::perms listMode() const override { return GetParam().mode; }
};

TEST_P(UnusableListWalkThrough, TheBannerNamesTheFileAndVyjimkySetItAsideThenTheLaunchGoesOn) {
    if (!test::asOrdinaryUser()) return;  // as root, a file of mode 000 is read all the same
    MainWindow window(m_model);
    ASSERT_TRUE(test::showLaunched(window));
    const QString list = QString::fromStdString(m_list);
    // The same sentence with the real path filled in is looked for both in the banner and on the
    // page "Výjimky".
    const QString damage = QString::fromUtf8(GetParam().damage).arg(list);

    auto* smart = qobject_cast<SmartView*>(window.content().pageHost().currentPage());
    ASSERT_NE(smart, nullptr);
    auto* banner = smart->findChild<Notices*>();
    ASSERT_NE(banner, nullptr);
    // Compares the whole text: the step that failed, the damage, then the pointer to the page that
    // can help.
    EXPECT_EQ(banner->errorText(), QStringLiteral("Start: %1 Ve Výjimkách ho můžeš odložit a začít nový seznam.").arg(damage));
    EXPECT_EQ(window.content().sidebar().shownBadge(Section::exclusions), QStringLiteral("!"))
        << "the page where the user can act is marked";

    auto* page = qobject_cast<ExclusionsView*>(open(window, Section::exclusions));
    ASSERT_NE(page, nullptr);
    auto* setAside = page->findChild<QPushButton*>(QStringLiteral("setAside"));
    ASSERT_NE(setAside, nullptr) << shownTexts(*page).join(QStringLiteral(" | ")).toStdString();
    ASSERT_TRUE(setAside->isVisibleTo(page));
    const QStringList before = shownTexts(*page);
    // Counted and not just searched for, because a sentence shown twice on the page would satisfy
    // a plain search.
    EXPECT_EQ(std::ranges::count_if(before, [&](const QString& text) { return text.contains(damage); }), 1)
        << "said once: " << before.join(QStringLiteral(" | ")).toStdString();
    EXPECT_FALSE(says(*page, QStringLiteral("Ve Výjimkách"))) << "no pointer to the page it is on";
    EXPECT_TRUE(says(*page, QStringLiteral("nic se neztratí")));

    QTest::mouseClick(setAside, Qt::LeftButton);
    // Setting the list aside restarts work in the background, so the test waits for the core, the
    // stored data and the end of the history load together. Checking earlier could see a launch
    // halfway through.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_model.core() && m_model.stored() && !m_model.historyLoading(); }, 20000))
        << "the launch goes on";

    const std::vector<fs::path> kept = setAsideFiles(m_fixture->dataDir());
    ASSERT_EQ(kept.size(), 1u);
    // In the "unreadable" row the file may still have mode 000 after it was moved, and its bytes
    // could not be compared. The add option leaves the other permission bits alone.
    fs::permissions(kept[0], fs::perms::owner_read, fs::perm_options::add);
    EXPECT_EQ(bytesOf(kept[0]), GetParam().bytes) << "the list is kept byte for byte";
    // A list with no entries has no file, so the old path must be free again.
    EXPECT_FALSE(fs::exists(m_list)) << "the new list is empty";
    EXPECT_EQ(m_model.error(), std::nullopt);
    ASSERT_TRUE(m_model.message());
    // The message has to give the new file name, so the user can find the list that was kept.
    EXPECT_TRUE(m_model.message()->contains(QString::fromStdString(kept[0].filename().string())))
        << m_model.message()->toStdString();
    EXPECT_FALSE(setAside->isVisibleTo(page)) << "nothing is left to set aside";
    EXPECT_FALSE(says(*page, list)) << shownTexts(*page).join(QStringLiteral(" | ")).toStdString();
    // Tests for the absence of the warning mark alone, so another badge in its place would be
    // accepted.
    EXPECT_NE(window.content().sidebar().shownBadge(Section::exclusions), QStringLiteral("!"));

    auto* history = qobject_cast<HistoryView*>(open(window, Section::history));
    ASSERT_NE(history, nullptr);
    // The single row is the file quarantined in SetUp. The rows may arrive after the page opens,
    // hence the wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return history->list()->model()->rowCount() == 1; }, 20000))
        << "the item set aside before shows in the history";
    EXPECT_FALSE(says(*history, list));

    open(window, Section::smart);
    // Fetched again instead of reusing the pointer from the launch, so the checks apply to the
    // page shown now.
    smart = qobject_cast<SmartView*>(window.content().pageHost().currentPage());
    ASSERT_NE(smart, nullptr);
    EXPECT_FALSE(says(*smart, list));
    auto* scan = smart->findChild<RoundButton*>(QStringLiteral("roundScan"));
    ASSERT_NE(scan, nullptr);
    QTest::mouseClick(scan, Qt::LeftButton, {}, scan->rect().center());
    // Both conditions are needed: a model that is merely not busy may not have started the scan
    // yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_model.scanned() && !m_model.busy(); }, 20000));
    EXPECT_EQ(m_model.error(), std::nullopt) << "the scan runs";
}

// Both rows hold the same bytes and differ in mode, so the message must follow the cause: a
// readable file is reported as cut off, and one with no permissions as access denied, with no word
// about its content.
INSTANTIATE_TEST_SUITE_P(Faults, UnusableListWalkThrough,
                         ::testing::Values(WalkFault{"cutOff", kCutOff, fs::perms::owner_read | fs::perms::owner_write,
                                                     "Soubor %1 je poškozený: končí uprostřed, chybí mu konec."},
                                           WalkFault{"unreadable", kCutOff, fs::perms::none,
                                                     "Čtení %1: přístup odepřen."}),
                         [](const auto& info) { return std::string(info.param.rule); });

// Uses the base fixture, so the list is the cut-off one with normal permissions. An application is
// planted before the window opens, so a page claiming there is none would be wrong.
TEST_F(DamagedListWalkThrough, AplikaceSaysWhyItDidNotLookAndLooksOnceTheListIsSetAside) {
    test::plantApp(m_fixture->applications(), "Prohlížeč", "cz.pisar.viewer");
    MainWindow window(m_model);
    ASSERT_TRUE(test::showLaunched(window));

    auto* apps = qobject_cast<AppsView*>(open(window, Section::apps));
    ASSERT_NE(apps, nullptr);
    // The load has to be over before the text is checked; otherwise the missing "found nothing"
    // sentence could just mean that the page had not got that far.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_model.busy(); }, 20000));
    EXPECT_FALSE(says(*apps, QStringLiteral("jsem žádnou aplikaci nenašel"))) << "the load never looked";
    EXPECT_TRUE(says(*apps, QStringLiteral("Složky s aplikacemi jsem neprohledal. Soubor %1 je poškozený")
                                .arg(QString::fromStdString(m_list))))
        << shownTexts(*apps).join(QStringLiteral(" | ")).toStdString();

    auto* page = qobject_cast<ExclusionsView*>(open(window, Section::exclusions));
    ASSERT_NE(page, nullptr);
    auto* setAside = page->findChild<QPushButton*>(QStringLiteral("setAside"));
    ASSERT_NE(setAside, nullptr);
    QTest::mouseClick(setAside, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_model.core() && m_model.stored() && !m_model.historyLoading(); }, 20000));

    // Opening the page a second time is what should start the load that could not run before.
    apps = qobject_cast<AppsView*>(open(window, Section::apps));
    ASSERT_NE(apps, nullptr);
    // One is the planted application. Waiting for the count as well as for idle keeps the test
    // from passing on the moment before the load begins.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_model.busy() && m_model.installed().size() == 1; }, 20000))
        << "the page loads the applications";
    EXPECT_EQ(apps->appList()->model()->rowCount(), 1);
    EXPECT_FALSE(says(*apps, QStringLiteral("neprohledal")));
    // The prompt to choose an application replaces the explanation, which shows that the page has
    // returned to its normal state.
    EXPECT_TRUE(says(*apps, QStringLiteral("Vyber aplikaci vlevo.")));
}

} // namespace
} // namespace velmora
