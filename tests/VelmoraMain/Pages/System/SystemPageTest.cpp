// The system page and its confirmation: how an action is worded, what the
// page lets the user do in each helper state, and the road from ticking two
// items to the helper's requests.
#include "Model/Model.h"
#include "Pages/System/SystemConfirmationDialog.h"
#include "Pages/System/SystemPage.h"
#include "Shell/Confirmations.h"
#include "Theme/Theme.h"
#include "VelmoraMain/Doubles/TestFacilities.h"
#include "VelmoraMain/Doubles/WaitFor.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using Zone = SystemGuard::Zone;
using Kind = SystemItem::Kind;

// Only the daemons' zone changes the folder: "d.plist" there becomes
// /Library/LaunchDaemons/d.plist, while any other zone gives /Library/Caches/. The kind is not
// derived from the zone, so a daemon keeps the kind cache unless the caller says otherwise.
SystemItem item(const std::string& name, Zone zone = Zone::caches, Kind kind = Kind::cache, bool disabled = false) {
    SystemItem result;
    result.path = "/Library/" + std::string(zone == Zone::daemons ? "LaunchDaemons/" : "Caches/") + name;
    result.zone = zone;
    result.kind = kind;
    result.disabled = disabled;
    return result;
}

// The owned items come first: items(3, 2) gives item0 and item1 as owned and item2 as a cache. The
// names count from zero, so the eighth item is item7.
std::vector<SystemItem> items(int count, int owned = 0) {
    std::vector<SystemItem> result;
    for (int i = 0; i < count; ++i)
        result.push_back(item("item" + std::to_string(i), Zone::caches, i < owned ? Kind::owned : Kind::cache));
    return result;
}

// One action with the exact words expected for it. The texts are UTF-8 literals, which the test
// converts before comparing.
struct WordingCase {
    const char* rule;
    SystemAction::Kind kind;
    const char* title;
    const char* button;
    const char* message;
    // GoogleTest prints a parameter through this operator, so a failure shows the rule's name
    // rather than the raw bytes of the struct.
    friend std::ostream& operator<<(std::ostream& out, const WordingCase& c) { return out << c.rule; }
};

// Empty, but TEST_P needs it to know the type of the parameter.
class Wording : public ::testing::TestWithParam<WordingCase> {};

TEST_P(Wording, TitleButtonAndMessage) {
    const WordingCase& c = GetParam();
    const SystemConfirmationText words = systemConfirmationText(SystemAction{.kind = c.kind});
    EXPECT_EQ(words.title, QString::fromUtf8(c.title));
    EXPECT_EQ(words.button, QString::fromUtf8(c.button));
    EXPECT_EQ(words.message, QString::fromUtf8(c.message));
}

// Eight and nine items stand on the two sides of the limit for names: nine still list only item0
// to item7, then a line for the rest, while the title counts all nine. The warning counts only the
// owned items, two of three. The last argument makes each rule part of its test's name, so a rule
// has to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Rules, Wording,
    ::testing::Values(
        WordingCase{"eightNamesAndNoMore", SystemAction::Remove{items(8)}, "Odložit 8 systémových položek?", "Odstranit",
                    "Přesunou se do systémové karantény, odkud je jde 30 dní obnovit:\nitem0\nitem1\nitem2\nitem3\n"
                    "item4\nitem5\nitem6\nitem7"},
        WordingCase{"nineNamesSayThereIsMore", SystemAction::Remove{items(9)}, "Odložit 9 systémových položek?",
                    "Odstranit",
                    "Přesunou se do systémové karantény, odkud je jde 30 dní obnovit:\nitem0\nitem1\nitem2\nitem3\n"
                    "item4\nitem5\nitem6\nitem7\n… a další"},
        WordingCase{"ownedItemsWarnAfterAnEmptyLine", SystemAction::Remove{items(3, 2)},
                    "Odložit 3 systémových položek?", "Odstranit",
                    "Přesunou se do systémové karantény, odkud je jde 30 dní obnovit:\nitem0\nitem1\nitem2\n\nPozor: 2 "
                    "položek patří k nainstalovaným aplikacím, které bez nich nemusí fungovat."},
        WordingCase{"switchOn", SystemAction::Toggle{item("d.plist", Zone::daemons, Kind::orphan, true), true},
                    "Zapnout „d.plist“?", "Zapnout službu", "Služba se znovu spustí."},
        WordingCase{"switchOff", SystemAction::Toggle{item("d.plist", Zone::daemons), false}, "Vypnout „d.plist“?",
                    "Vypnout službu",
                    "Služba se ukončí a nebude se spouštět, dokud ji znovu nezapneš. Soubor zůstane."},
        WordingCase{"purge", SystemAction::Purge{{LogRecord{}, LogRecord{}}}, "Trvale smazat 2 položek?",
                    "Smazat trvale", "Tohle nejde vrátit zpět."},
        WordingCase{"uninstallWithNoRelatedFiles",
                    SystemAction::Uninstall{InstalledApp{"/Applications/Zephyr.app", "Zephyr", "com.vendor.zephyr", "1.0", "Mimo App Store", 0, {}, {}}, {}, {}, {}},
                    "Odinstalovat Zephyr?", "Odstranit",
                    "Aplikace se přesune do systémové karantény (30 dní jde obnovit v části Systém). Související "
                    "soubory půjdou do koše: 0."}),
    [](const auto& info) { return std::string(info.param.rule); });

// Gives each test a model holding one item of each kind, orphan, owned and cache, so every section
// of the page has exactly one row.
class SystemPageState : public ::testing::Test {
protected:
    test::TestFacilities m_doubles;
    Model m_model{nullptr, m_doubles.facilities("/nonexistent/home")};
    // Switched off, so the page has to offer switching it on.
    const SystemItem m_daemon = item("com.vendor.d.plist", Zone::daemons, Kind::orphan, true);
    const SystemItem m_owned = item("com.vendor.owned", Zone::caches, Kind::owned);
    const SystemItem m_cache = item("com.vendor.cache");

    // Runs before the test body, so a page made there finds the items already in the model.
    void SetUp() override { m_model.setSystemItems({m_daemon, m_owned, m_cache}); }

    template <typename T>
    T* child(SystemPage& page, const QString& name) {
        // Gives null when no child has both this name and this type, so a test can also check that
        // a control is absent.
        return page.findChild<T*>(name);
    }
};

TEST_F(SystemPageState, WithTheHelperOffItemsCanBeTickedButNothingChanged) {
    m_model.setHelper(HelperState::missing);
    SystemPage page(m_model);
    auto* state = child<QLabel>(page, QStringLiteral("helperState"));
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->text(), QStringLiteral("Pomocník je vypnutý. Seznam jde prohlížet, odstraňovat ne."));
    auto* check = child<QCheckBox>(page, QStringLiteral("check:") + QString::fromStdString(m_cache.path));
    ASSERT_NE(check, nullptr);
    // A key needs no position on the page, which is not shown in this test.
    QTest::keyClick(check, Qt::Key_Space);
    EXPECT_EQ(m_model.selectedSystem(), Model::Paths{m_cache.path});
    auto* remove = child<QAbstractButton>(page, QStringLiteral("removeSelected"));
    ASSERT_NE(remove, nullptr);
    // An item is ticked by now, so it is the helper's state and not an empty selection that keeps
    // the button off.
    EXPECT_FALSE(remove->isEnabled());
    // With the helper off, the daemon's switch is left out altogether, not just disabled.
    EXPECT_EQ(child<QAbstractButton>(page, QStringLiteral("toggle:") + QString::fromStdString(m_daemon.path)), nullptr);

    auto explanations = page.findChildren<QLabel*>(QStringLiteral("explanation"));
    ASSERT_EQ(explanations.size(), 3);
    // Sections go orphan, owned, cache: the daemon, then the owned item, then the cache.
    EXPECT_EQ(explanations[1]->palette().color(QPalette::WindowText), Theme::warning());
    EXPECT_EQ(explanations[2]->palette().color(QPalette::WindowText), Theme::textSecondary());
}

TEST_F(SystemPageState, BusyDisablesReloadRemoveAndDaemonsNotTheQuarantine) {
    m_model.setHelper(HelperState::on);
    LogRecord held;
    held.originalPath = "/Library/Caches/old";
    m_model.setSystemHistory({held});
    // Selected beforehand so that the remove button starts enabled. Otherwise its being disabled
    // later would prove nothing about the busy state.
    m_model.setSelectedSystem({m_cache.path});
    SystemPage page(m_model);
    auto* toggle = child<QAbstractButton>(page, QStringLiteral("toggle:") + QString::fromStdString(m_daemon.path));
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->text(), QStringLiteral("Zapnout"));
    auto* remove = child<QAbstractButton>(page, QStringLiteral("removeSelected"));
    ASSERT_NE(remove, nullptr);
    EXPECT_TRUE(remove->isEnabled());

    // The buttons found above are read again after this, so the page has to update them in place:
    // rebuilding its rows here would leave the pointers dangling.
    m_model.setBusy(true);
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_FALSE(toggle->isEnabled());
    EXPECT_FALSE(child<QAbstractButton>(page, QStringLiteral("reload"))->isEnabled());
    // The button is named after the record's id, so the id has to survive the way through the
    // model.
    auto* restore = child<QAbstractButton>(page, QStringLiteral("restore:") + QString::fromStdString(held.id.text()));
    ASSERT_NE(restore, nullptr);
    EXPECT_TRUE(restore->isEnabled());

    m_model.setBusy(false);
    // Only after the busy state has ended, since a disabled button ignores the click.
    QTest::mouseClick(toggle, Qt::LeftButton);
    ASSERT_TRUE(m_model.systemAction().has_value());
    // Null when the stored action is of another kind, so this also checks that the click asked for
    // a toggle.
    const auto* wanted = std::get_if<SystemAction::Toggle>(&m_model.systemAction()->kind);
    ASSERT_NE(wanted, nullptr);
    EXPECT_TRUE(wanted->enabled) << "a switched-off daemon is asked to switch on";
}

// Tick two items from two sections, confirm, and the helper is asked in the
// order of the inventory, daemon first.
TEST_F(SystemPageState, ConfirmingARemovalSendsTheTickedItemsDaemonFirst) {
    // This test uses a model of its own with a real sandbox, but the same doubles, so the helper's
    // calls are still recorded in m_doubles.
    auto fixture = std::make_shared<Fixture>();
    Model model(fixture, m_doubles.facilities());
    QWidget window;
    // Model, window and confirmation are destroyed in reverse order, so the model outlives both
    // objects that work with it.
    SystemConfirmation confirmation(model, &window);
    auto* page = new SystemPage(model, &window);
    window.show();
    // A refresh still running could replace the items set on the next line.
    QTRY_VERIFY(model.helper() == HelperState::on && !model.busy());  // the refresh on showing has ended
    model.setSystemItems({m_daemon, m_owned, m_cache});

    // Ticked in the opposite order to the inventory, so the order checked at the end cannot come
    // from the clicks.
    for (const SystemItem& ticked : {m_cache, m_daemon}) {
        auto* check = page->findChild<QCheckBox*>(QStringLiteral("check:") + QString::fromStdString(ticked.path));
        ASSERT_NE(check, nullptr);
        QTest::keyClick(check, Qt::Key_Space);
    }
    auto* remove = page->findChild<QAbstractButton*>(QStringLiteral("removeSelected"));
    ASSERT_NE(remove, nullptr);
    QTest::mouseClick(remove, Qt::LeftButton);
    // The click on remove only opens the question; the request goes out after the dialog's own
    // button.
    ASSERT_TRUE(model.confirmSystem());
    QDialog* dialog = confirmation.dialog().openDialog();
    ASSERT_NE(dialog, nullptr);
    auto* confirm = dialog->findChild<QAbstractButton*>(QStringLiteral("confirm"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->text(), QStringLiteral("Odstranit"));
    QTest::mouseClick(confirm, Qt::LeftButton);
    QTRY_VERIFY(model.message().has_value());

    std::vector<std::string> sent;
    // "quarantine " has 11 characters, so the path starts at index 11 and runs to the next space,
    // or to the end when there is none. This works because the paths used here contain no spaces.
    for (const std::string& call : m_doubles.system->calls)
        if (call.starts_with("quarantine ")) sent.push_back(call.substr(11, call.find(' ', 11) - 11));
    // The owned item was never ticked, so its absence shows that only the selection is sent.
    EXPECT_EQ(sent, (std::vector<std::string>{m_daemon.path, m_cache.path}));
    EXPECT_FALSE(model.confirmSystem());
    EXPECT_TRUE(model.systemAction().has_value()) << "the action stays stored after it ran";
}

} // namespace
} // namespace velmora
