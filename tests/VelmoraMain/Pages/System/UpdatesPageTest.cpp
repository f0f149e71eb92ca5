// The updates page: one action per row chosen by source and token, the
// exact clipboard command, a hostile cask token that never reaches the
// clipboard, and a whole check against a local HTTPS server with a newer,
// a current and an unverifiable application.
#include "Model/Model.h"
#include "Pages/System/UpdatesPage.h"
#include "Platform/WebFetcher.h"
#include "Support/ThrowawayTree.h"
#include "Updates/UpdateChecker.h"
#include "VelmoraCore/Apps/Bundles.h"
#include "VelmoraCore/Platform/LocalHttpsServer.h"
#include "VelmoraMain/Doubles/TestFacilities.h"
#include "VelmoraMain/Doubles/WaitFor.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using Source = AppUpdate::Source;
using Status = AppUpdate::Status;
using Action = UpdatesPage::Action;

// Builds a row's data from its name alone: "Cask" becomes /Applications/Cask.app at installed
// version 1.0. Without the last two arguments the update has neither a store id nor a cask token.
AppUpdate update(const std::string& name, Source source, Status status, std::optional<std::int64_t> storeId = {},
                 std::optional<std::string> token = {}) {
    return AppUpdate{"/Applications/" + name + ".app", name, "1.0", source, std::move(status), storeId, std::move(token)};
}

// The rule doubles as the test's name, so it may hold only letters, digits and underscores. The
// stream operator makes a failure print the rule instead of the raw bytes of the case.
struct ActionCase {
    const char* rule;
    AppUpdate update;
    Action action;
    friend std::ostream& operator<<(std::ostream& out, const ActionCase& c) { return out << c.rule; }
};

class RowAction : public ::testing::TestWithParam<ActionCase> {};

TEST_P(RowAction, OneButtonAtMost) { EXPECT_EQ(UpdatesPage::actionFor(GetParam().update), GetParam().action); }

// Read together, the cases fix a priority. A current application gets no button even with token
// "a". A store application goes by its id alone and gets nothing without one. Elsewhere a usable
// token gives the copy action, and everything else opens the application. The tokens "x; rm -rf ~"
// and "-x" count as unusable, so their rows fall through to opening the application.
INSTANTIATE_TEST_SUITE_P(
    Rules, RowAction,
    ::testing::Values(
        ActionCase{"currentNeverGetsAButton", update("A", Source::homebrew, Status::current(), {}, "a"), Action::none},
        ActionCase{"storeWithId", update("B", Source::appStore, Status::available("2"), 497799835), Action::appStore},
        ActionCase{"storeWithoutIdGetsNothing", update("C", Source::appStore, Status::unknown("x")), Action::none},
        ActionCase{"tokenDecidesOutsideTheStore", update("D", Source::selfUpdating, Status::available("2"), {}, "d"),
                   Action::copyCommand},
        ActionCase{"noTokenOpensTheApp", update("E", Source::none, Status::unknown("x")), Action::openApp},
        ActionCase{"hostileTokenIsNeverOffered",
                   update("F", Source::homebrew, Status::available("2"), {}, "x; rm -rf ~"), Action::openApp},
        ActionCase{"leadingDashTokenIsNeverOffered",
                   update("G", Source::homebrew, Status::available("2"), {}, "-x"), Action::openApp}),
    [](const auto& info) { return std::string(info.param.rule); });

// Finds the row by "row:" plus the application's path, then the button inside that row only, since
// the rows share the button name "action". Null means there is no such row or a row without a
// button, and the web check below relies on the latter for a current application.
QPushButton* actionButton(QWidget& page, const std::string& path) {
    auto* row = page.findChild<QWidget*>(QStringLiteral("row:") + QString::fromStdString(path));
    return row ? row->findChild<QPushButton*>(QStringLiteral("action")) : nullptr;
}

TEST(UpdatesPage, TheButtonsDoWhatTheySayAndTellTheUserTheNextStep) {
    test::TestFacilities doubles;
    Model model(nullptr, doubles.facilities("/nonexistent/home"));
    // One update for each kind of button: a store id, a usable cask token, and neither of them.
    const AppUpdate store = update("Store", Source::appStore, Status::available("2"), 497799835);
    const AppUpdate cask = update("Cask", Source::homebrew, Status::available("2"), {}, "cask-app");
    const AppUpdate own = update("Own", Source::selfUpdating, Status::unknown("Nejde ověřit."));
    // Set before the page is built, so the rows are there from the start and no check has to run.
    model.setUpdates({store, cask, own});
    UpdatesPage page(model);
    page.show();

    QPushButton* copy = actionButton(page, cask.path);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->text(), QStringLiteral("Zkopírovat příkaz"));
    QTest::mouseClick(copy, Qt::LeftButton);
    // back() on an empty vector is undefined, so the list is checked once here before the
    // comparisons that read its last entry.
    ASSERT_FALSE(doubles.workspace->calls.empty());
    EXPECT_EQ(doubles.workspace->calls.back(), "copy brew upgrade --cask cask-app") << "no line break, nothing else";
    // Fetched once and read again after the other two clicks, so the page has to keep this label
    // and change its text in place. Replacing the label would leave the test with a dangling
    // pointer.
    auto* opened = page.findChild<QLabel*>(QStringLiteral("opened"));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->text(), QStringLiteral("Cask: příkaz je zkopírovaný, vlož ho do Terminálu."));

    QPushButton* storeButton = actionButton(page, store.path);
    ASSERT_NE(storeButton, nullptr);
    QTest::mouseClick(storeButton, Qt::LeftButton);
    // The store id is the end of the address: 497799835 becomes id497799835.
    EXPECT_EQ(doubles.workspace->calls.back(), "open macappstore://apps.apple.com/app/id497799835");
    EXPECT_EQ(opened->text(), QStringLiteral("Store: v App Storu klikni na Aktualizovat."));

    QPushButton* openApp = actionButton(page, own.path);
    ASSERT_NE(openApp, nullptr);
    QTest::mouseClick(openApp, Qt::LeftButton);
    // With neither a store id nor a token the button launches the application by its path, and the
    // label names the menu item to choose there.
    EXPECT_EQ(doubles.workspace->calls.back(), "launch " + own.path);
    EXPECT_EQ(opened->text(), QStringLiteral("Own: v její nabídce zvol Zkontrolovat aktualizace (Check for Updates)."));
}

// What the list reads from top to bottom: section titles, and each row by its application's name.
QStringList readingOrder(QWidget& page) {
    QStringList order;
    auto* scroll = page.findChild<QScrollArea*>();
    // A page without a scroll area, content or layout reads as an empty list instead of
    // dereferencing null.
    if (scroll == nullptr || scroll->widget() == nullptr || scroll->widget()->layout() == nullptr) return order;
    QLayout* list = scroll->widget()->layout();
    // The layout is walked instead of calling findChildren(), because its item order is the order
    // on screen, while child order follows creation.
    for (int i = 0; i < list->count(); ++i) {
        QWidget* widget = list->itemAt(i)->widget();
        // Spacers and nested layouts are layout items without a widget.
        if (widget == nullptr) continue;
        const QString name = widget->objectName();
        // "row:" is four characters long, so "row:/Applications/B.app" gives the path from index
        // 4, then the base name, and finally "  B". The two blanks tell rows from section titles.
        // Widgets that are neither rows nor labels are passed over.
        if (name.startsWith(QStringLiteral("row:")))
            order << QStringLiteral("  ") + QFileInfo(name.mid(4)).completeBaseName();
        else if (auto* label = qobject_cast<QLabel*>(widget))
            order << label->text();
    }
    return order;
}

TEST(UpdatesPage, SectionsComeNewerUnverifiableCurrentEachOnlyWithRows) {
    // The expected list holds titles and indented rows in one sequence, so a single comparison
    // checks the sections, their order and the rows under each.
    struct Case {
        const char* rule;
        std::vector<AppUpdate> updates;
        QStringList shown;
    };
    const AppUpdate newerB = update("B", Source::appStore, Status::available("2"), 1);
    const AppUpdate newerD = update("D", Source::homebrew, Status::available("3"), {}, "d");
    const AppUpdate unknownC = update("C", Source::none, Status::unknown("Verze se nedá zjistit."));
    const AppUpdate currentA = update("A", Source::appStore, Status::current(), 2);
    const AppUpdate currentE = update("E", Source::selfUpdating, Status::current());
    // The first input mixes the statuses as A, B, C, D, E, so the grouping into B, D, then C, then
    // A, E has to come from the page. The second gives the current E before the newer D and
    // expects D on top.
    const std::vector<Case> cases{
        {"every kind, mixed", {currentA, newerB, unknownC, newerD, currentE},
         {"Je novější verze", "  B", "  D", "Nejde ověřit", "  C", "Aktuální", "  A", "  E"}},
        {"no unverifiable app, no such section", {currentE, newerD},
         {"Je novější verze", "  D", "Aktuální", "  E"}},
        {"only current apps", {currentA}, {"Aktuální", "  A"}},
        {"no apps, no sections", {}, {}},
    };
    for (const Case& c : cases) {
        // Every case gets a fresh model and page, so no row or section can be left over from the
        // case before.
        test::TestFacilities doubles;
        Model model(nullptr, doubles.facilities("/nonexistent/home"));
        model.setUpdates(c.updates);
        UpdatesPage page(model);
        EXPECT_EQ(readingOrder(page), c.shown) << c.rule;
    }
}

// Homebrew names a cask "x; rm -rf ~": the checker drops it, so the row offers
// no command, and the page would not offer one even if a token slipped through.
// "Zkontrolovat" disables itself while the check runs: the keys wait on the
// page meanwhile, not on nothing, and come back to it once the check is done.
TEST(UpdatesPage, TheCheckButtonGetsTheKeysBackOnceTheCheckIsDone) {
    test::TestFacilities doubles;
    Model model(nullptr, doubles.facilities("/nonexistent/home"));
    UpdatesPage page(model);
    page.resize(900, 600);
    page.show();
    page.activateWindow();
    // Only an active window has a focus widget, so without this wait the focus checks below could
    // fail for reasons outside the page.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    QWidget* check = page.findChild<QWidget*>(QStringLiteral("check"));
    ASSERT_NE(check, nullptr);
    // The button must hold the focus before the check starts, otherwise there would be nothing to
    // give back afterwards.
    check->setFocus(Qt::TabFocusReason);

    // Busyness is set directly on the model, so the button's states can be checked without a real
    // check or any timing.
    model.setUpdatesBusy(true);
    // If the button stayed enabled it would keep the focus, and the next expectation would pass
    // without proving anything.
    ASSERT_FALSE(check->isEnabled());
    EXPECT_TRUE(QApplication::focusWidget() && page.isAncestorOf(QApplication::focusWidget()))
        << "the keys wait on the page";
    model.setUpdatesBusy(false);
    // Compared at once, without running the event loop, so the focus has to return within the call
    // that ends the busy state.
    EXPECT_EQ(QApplication::focusWidget(), check);
}

class UpdatesCheck : public test::ThrowawayTree {};

TEST_F(UpdatesCheck, AHostileCaskTokenYieldsNoTokenAndNoCommand) {
    // Both application folders handed to the checker exist. The one in the home folder stays
    // empty, so Evil.app is the only candidate.
    fs::create_directories(m_root / "Applications");
    fs::create_directories(m_root / "home/Applications");
    std::ofstream(m_root / "brew") << "";
    test::plantBundle(m_root / "Applications/Evil.app",
                      {{"CFBundleIdentifier", "com.example.evil"}, {"CFBundleShortVersionString", "1.0"}});
    // Apart from its token the cask matches fully: its artifact names Evil.app and its version 2.0
    // is above the installed 1.0. If no Homebrew update comes out, the token is the reason.
    const std::string casks =
        R"({"casks": [{"token": "x; rm -rf ~", "version": "2.0", "artifacts": [{"app": ["Evil.app"]}]}]})";
    // The runner answers every command with exit code 0 and this JSON, so the empty brew file is
    // never executed. The fetcher returns nothing, so the test needs no network.
    const UpdateChecker checker(
        (m_root / "home").string(), (m_root / "Applications").string(), (m_root / "brew").string(),
        "15.0.0", "cz", [casks](const std::string&, const std::vector<std::string>&) { return RunResult{0, casks}; },
        [](const std::string&) { return std::optional<std::string>{}; });

    const std::vector<AppUpdate> updates = checker.check();
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].brewToken, std::nullopt);
    EXPECT_NE(updates[0].source, Source::homebrew);

    test::TestFacilities doubles;
    Model model(nullptr, doubles.facilities("/nonexistent/home"));
    // The token is put back by hand to test the page on its own, without the checker's filter in
    // front of it.
    AppUpdate slipped = updates[0];
    slipped.brewToken = "x; rm -rf ~";
    model.setUpdates({updates[0], slipped});
    UpdatesPage page(model);
    // All buttons are searched because both updates have the same path, and a lookup by row name
    // would return just one of the two rows.
    for (QPushButton* button : page.findChildren<QPushButton*>())
        EXPECT_NE(button->text(), QStringLiteral("Zkopírovat příkaz"));
}

TEST_F(UpdatesCheck, ACheckAgainstTheWebSortsNewerUnknownAndCurrent) {
    // Declared first, so it is destroyed last and can answer for as long as the model may still
    // fetch.
    test::LocalHttpsServer server(m_root.string());
    // The feed is compared by build; the short version is what the row shows.
    const auto appcast = [](const char* build, const char* version) {
        // The first argument fills the feed's build and the second its short version. With "200"
        // and "2.0" the installed build 100 is older and the row shows 2.0.
        return std::string(R"(<?xml version="1.0"?><rss xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel><item><enclosure sparkle:version=")") +
               build + R"(" sparkle:shortVersionString=")" + version + R"("/></item></channel></rss>)";
    };
    // Both applications are installed as build 100, so a feed with build 200 makes one newer and a
    // feed with build 100 leaves the other current.
    server.answer("/newer.xml", {200, {}, appcast("200", "2.0")});
    server.answer("/current.xml", {200, {}, appcast("100", "1.0")});

    auto fixture = std::make_shared<Fixture>();
    const fs::path apps = fixture->applications();
    test::plantBundle(apps / "Newer.app", {{"CFBundleIdentifier", "com.example.newer"},
                                           {"CFBundleShortVersionString", "1.0"},
                                           {"CFBundleVersion", "100"},
                                           {"SUFeedURL", server.url("/newer.xml")}});
    test::plantBundle(apps / "Current.app", {{"CFBundleIdentifier", "com.example.current"},
                                             {"CFBundleShortVersionString", "1.0"},
                                             {"CFBundleVersion", "100"},
                                             {"SUFeedURL", server.url("/current.xml")}});
    // No feed address and no build here, so the check has nothing to compare with and the status
    // must come out as unknown.
    test::plantBundle(apps / "Unknown.app",
                      {{"CFBundleIdentifier", "com.example.unknown"}, {"CFBundleShortVersionString", "1.0"}});

    test::TestFacilities doubles;
    ModelFacilities facilities = doubles.facilities();
    // The certificate is captured by value, so the function does not depend on the server object
    // for it. Naming it as the CA file lets the connection to the local server pass verification,
    // which its certificate would otherwise fail.
    facilities.fetcher = [ca = server.certificate()](const std::string& url) {
        WebFetchSettings settings;
        settings.caFile = ca;
        return fetchWeb(url, settings);
    };
    Model model(fixture, std::move(facilities));
    UpdatesPage page(model);
    page.show();

    auto* check = page.findChild<QAbstractButton*>(QStringLiteral("check"));
    ASSERT_NE(check, nullptr);
    QTest::mouseClick(check, Qt::LeftButton);
    // Busy directly after the click, before the event loop runs again, so there is no gap in which
    // a second press could start another check.
    EXPECT_TRUE(model.updatesBusy());
    EXPECT_FALSE(check->isEnabled()) << "a second press while a check runs does nothing";
    // Keeps the event loop turning while it waits, which lets the results from the workers reach
    // the model and the page.
    QTRY_VERIFY_WITH_TIMEOUT(!model.updatesBusy(), 30000);

    ASSERT_EQ(model.updates().size(), 3u);
    const auto byName = [&](const std::string& name) {
        // The result of find() is dereferenced without a check, so the name must be one of the
        // three planted applications.
        return *std::ranges::find(model.updates(), name, &AppUpdate::name);
    };
    EXPECT_EQ(byName("Newer").status, Status::available("2.0"));
    EXPECT_EQ(byName("Current").status, Status::current());
    EXPECT_EQ(byName("Unknown").status.kind, Status::Kind::unknown);

    // Newer.app has a newer version but neither a store id nor a cask token, so its button opens
    // the application instead of copying a command.
    QPushButton* newer = actionButton(page, byName("Newer").path);
    ASSERT_NE(newer, nullptr);
    EXPECT_EQ(newer->text(), QStringLiteral("Otevřít aplikaci"));
    EXPECT_EQ(actionButton(page, byName("Current").path), nullptr);
    QPushButton* unknown = actionButton(page, byName("Unknown").path);
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->text(), QStringLiteral("Otevřít aplikaci"));
    // The row is used without a null check because actionButton() has already found a button
    // inside this same row.
    auto* detail = page.findChild<QWidget*>(QStringLiteral("row:") + QString::fromStdString(byName("Newer").path))
                       ->findChild<QLabel*>(QStringLiteral("detail"));
    ASSERT_NE(detail, nullptr);
    // Installed version, offered version, then the source. The 2.0 is the feed's short version,
    // not its build 200.
    EXPECT_EQ(detail->text(), QStringLiteral("1.0 → 2.0 · Vlastní aktualizace"));
    auto* summary = page.findChild<QLabel*>(QStringLiteral("summary"));
    ASSERT_NE(summary, nullptr);
    // Only the end is compared: one newer, one current and one unverifiable, together the three
    // planted applications. What stands before the colon is left open.
    EXPECT_TRUE(summary->text().endsWith(QStringLiteral(": 1 novějších, 1 aktuálních, 1 nejde ověřit.")))
        << summary->text().toStdString();
}

} // namespace
} // namespace velmora
