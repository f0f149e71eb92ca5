// The never-delete list page: the paths as they stand, and removals that
// each read the file, leave out their own path and write the rest; a list
// that cannot be used is named once, with what it stops and the way on.
#include "Model/Model.h"
#include "Pages/Safety/CardList.h"
#include "Pages/Safety/ExclusionsView.h"
#include "Safety/Exclusions.h"
#include "Support/OrdinaryUser.h"
#include "VelmoraMain/Doubles/TestFacilities.h"
#include "VelmoraMain/Doubles/WaitFor.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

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

// A list that cannot be used, found at the launch or by a scan after it.
struct UnusableList {
    const char* rule;
    const char* bytes;
    std::filesystem::perms mode;
    const char* damage;  // %1 is the list's path
    bool sinceLaunch;    // the launch read a good list, a later scan found the fault
    const char* holds;   // what the page says the fault stops
    bool historyPurges;  // whether History still deletes for good meanwhile
};

void PrintTo(const UnusableList& c, std::ostream* os) { *os << c.rule; }

class UnusableListPage : public ExclusionsPage, public ::testing::WithParamInterface<UnusableList> {
protected:
    // The texts of the page's labels that a user sees now.
    static QStringList shownTexts(const QWidget& page) {
        QStringList texts;
        for (const QLabel* label : page.findChildren<QLabel*>())
            if (label->isVisibleTo(&page) && !label->text().isEmpty()) texts << label->text();
        return texts;
    }
};

// The damage is said once: the banner that names it on every other page,
// sending the user here, gives way to the page's own note, which adds what
// the damage stops, by what the model really refuses, and the way on.
TEST_P(UnusableListPage, NamesTheFaultOnceAndSaysWhatItStops) {
    if (!test::asOrdinaryUser()) return;  // as root, a file of mode 000 is read all the same
    const UnusableList& c = GetParam();
    auto earlier = m_fixture->core(Mode::live);
    ASSERT_EQ(earlier->execute(earlier->prepare({CleanupRequest{m_fixture->path("Downloads/instalace.dmg"), "Test",
                                                                Destination::quarantine, std::nullopt}}),
                               false)
                  .size(),
              1u);
    const LogRecord stored = earlier->log().current().back();
    const std::string list = m_fixture->dataDir() + "/exclusions.json";
    const auto spoil = [&] {
        m_fixture->write("Library/Application Support/Velmora/exclusions.json", c.bytes);
        std::filesystem::permissions(list, c.mode);
    };
    if (!c.sinceLaunch) spoil();
    test::waitFor(m_model.start());
    if (c.sinceLaunch) {
        ASSERT_NE(m_model.core(), nullptr);
        spoil();
        test::waitFor(m_model.scan());
    }
    ASSERT_TRUE(m_model.error()) << "the model reports the fault";

    ExclusionsView page(m_model);
    const QString damage = QString::fromUtf8(c.damage).arg(QString::fromStdString(list));
    const QStringList texts = shownTexts(page);
    const auto joined = texts.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(std::ranges::count_if(texts, [&](const QString& text) { return text.contains(damage); }), 1) << joined;
    EXPECT_FALSE(std::ranges::any_of(texts, [](const QString& text) { return text.contains(QStringLiteral("Ve Výjimkách")); }))
        << "no pointer to this page from this page: " << joined;
    EXPECT_TRUE(texts.contains(damage + QLatin1Char('\n') + QString::fromUtf8(c.holds) +
                               QStringLiteral(" Odložím ho vedle pod jiným jménem (nic se neztratí) a začneš "
                                              "s novým, prázdným seznamem.")))
        << joined;
    auto* setAside = page.findChild<QAbstractButton*>(QStringLiteral("setAside"));
    ASSERT_NE(setAside, nullptr);
    EXPECT_TRUE(setAside->isVisibleTo(&page));

    test::waitFor(m_model.purge(stored));
    EXPECT_EQ(std::filesystem::exists(*stored.storedPath), !c.historyPurges)
        << "the page says what History does meanwhile";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UnusableListPage,
    ::testing::Values(
        UnusableList{"cutOffAtLaunch", "[\"/a\",", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                     "Soubor %1 je poškozený: končí uprostřed, chybí mu konec.", false,
                     "Dokud ho nejde použít, nic neprohledám ani nesmažu, ani v Historii.", false},
        UnusableList{"unreadableAtLaunch", "[]", std::filesystem::perms::none, "Čtení %1: přístup odepřen.", false,
                     "Dokud ho nejde použít, nic neprohledám ani nesmažu, ani v Historii.", false},
        UnusableList{"unreadableSinceLaunch", "[]", std::filesystem::perms::none, "Čtení %1: přístup odepřen.", true,
                     "Dokud ho nejde použít, nic nového neprohledám. Dál platí seznam níž, jak jsem ho naposledy "
                     "přečetl, a v Historii jde dál obnovovat i trvale mazat, co je v karanténě nebo v koši.",
                     true}),
    [](const auto& info) { return std::string(info.param.rule); });

} // namespace
} // namespace velmora
