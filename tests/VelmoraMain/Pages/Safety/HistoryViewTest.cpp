// The history page over the self-test sandbox: what it lists and counts,
// and what its buttons hand to the model and the dialogs.
#include "Model/Model.h"
#include "Pages/Safety/CardList.h"
#include "Pages/Safety/HistoryStatus.h"
#include "Pages/Safety/HistoryView.h"
#include "Controls/ByteText.h"
#include "VelmoraMain/Doubles/TestFacilities.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace velmora {
namespace {

namespace fs = std::filesystem;

class HistoryPage : public ::testing::Test {
protected:
    std::shared_ptr<Fixture> m_fixture = std::make_shared<Fixture>();
    test::TestFacilities m_doubles;
    Model m_model{m_fixture, m_doubles.facilities()};

    void setAside(const std::vector<std::pair<std::string, Destination>>& items) {
        std::vector<CleanupRequest> requests;
        for (const auto& [relative, destination] : items)
            requests.push_back({m_fixture->path(relative), "Test", destination, std::nullopt});
        auto core = m_model.makeCore();
        const CleanupPlan plan = core->prepare(requests);
        ASSERT_EQ(plan.items.size(), items.size());
        (void)core->execute(plan, false);
        m_model.setHistory(core->log().current());
    }

    static QAbstractButton* button(QWidget* row, const char* name) {
        return row ? row->findChild<QAbstractButton*>(QLatin1String(name)) : nullptr;
    }

    static QStringList texts(QWidget* row) {
        QStringList result;
        for (const QLabel* label : row->findChildren<QLabel*>()) result << label->text();
        return result;
    }
};

TEST_F(HistoryPage, AnEmptyHistoryShowsItsSentenceAndAnEmptyList) {
    HistoryView page(m_model);
    EXPECT_EQ(page.title(), QStringLiteral("Historie"));
    EXPECT_TRUE(page.emptyTextShown());
    EXPECT_FALSE(page.headerShown());
    EXPECT_EQ(page.list().rowCount(), 0);
    EXPECT_FALSE(page.list().isHidden()) << "the list is there even when empty";
}

TEST_F(HistoryPage, ListsOnlyWhatIsStillSetAsideAndCountsItsRecordedBytes) {
    setAside({{"Library/Caches/com.example.app", Destination::quarantine},
              {"Downloads/instalace.dmg", Destination::trash},
              {"Downloads/film.crdownload", Destination::trash}});
    // The third item was deleted from the Trash outside the app.
    std::int64_t recorded = 0;
    for (const LogRecord& record : m_model.history()) {
        if (record.originalPath.ends_with("film.crdownload"))
            fs::remove(*record.storedPath);
        else
            recorded += record.bytes;
    }
    ASSERT_GT(recorded, 50'000);

    HistoryView page(m_model);

    EXPECT_FALSE(page.emptyTextShown());
    ASSERT_TRUE(page.headerShown());
    EXPECT_EQ(page.headerText(), QStringLiteral("Odloženo: 1 v karanténě, 1 v koši, ") + byteText(recorded));
    ASSERT_EQ(page.list().rowCount(), 2);
    QWidget* newest = page.list().row(0);
    EXPECT_EQ(newest->toolTip(), QString::fromStdString(m_fixture->path("Downloads/instalace.dmg")));
    EXPECT_TRUE(texts(newest).contains(QStringLiteral("instalace.dmg"))) << texts(newest).join('|').toStdString();
    EXPECT_EQ(texts(newest).filter(QStringLiteral(" · v koši · ") + byteText(m_model.storedRecords().at(0).bytes)).size(), 1)
        << texts(newest).join('|').toStdString();
    EXPECT_TRUE(texts(page.list().row(1)).contains(QStringLiteral("com.example.app")));

    QTest::mouseClick(page.deleteAllButton(), Qt::LeftButton);
    EXPECT_EQ(m_model.purgingAll(), m_model.storedRecords()) << "exactly the rows shown";
    EXPECT_EQ(m_model.purgingAll().size(), 2u);
    EXPECT_TRUE(m_model.confirmPurgeAll());
}

TEST_F(HistoryPage, WhileBusyOnlyTheDeleteAllButtonIsDisabled) {
    setAside({{"Downloads/instalace.dmg", Destination::trash}});
    HistoryView page(m_model);
    m_model.setBusy(true);
    EXPECT_FALSE(page.deleteAllButton()->isEnabled());
    ASSERT_EQ(page.list().rowCount(), 1);
    EXPECT_TRUE(button(page.list().row(0), "restore")->isEnabled());
    EXPECT_TRUE(button(page.list().row(0), "purge")->isEnabled());
    m_model.setBusy(false);
    EXPECT_TRUE(page.deleteAllButton()->isEnabled());
}

TEST_F(HistoryPage, RowButtonsRestoreAtOnceOrAskBeforeDeleting) {
    setAside({{"Library/Caches/com.example.app", Destination::quarantine},
              {"Downloads/instalace.dmg", Destination::trash}});
    HistoryView page(m_model);
    ASSERT_EQ(page.list().rowCount(), 2);

    QTest::mouseClick(button(page.list().row(1), "purge"), Qt::LeftButton);
    ASSERT_TRUE(m_model.purging());
    EXPECT_EQ(m_model.purging()->originalPath, m_fixture->path("Library/Caches/com.example.app"));
    EXPECT_TRUE(m_model.confirmPurge());
    EXPECT_TRUE(fs::exists(*m_model.purging()->storedPath)) << "nothing deleted before the dialog";

    QTest::mouseClick(button(page.list().row(0), "restore"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_model.message().has_value(); }, 10000));
    EXPECT_EQ(m_model.message(), QStringLiteral("Obnoveno."));
    EXPECT_EQ(page.list().rowCount(), 1) << "the restored row is gone";
    EXPECT_TRUE(fs::exists(m_fixture->path("Downloads/instalace.dmg")));
}

TEST_F(HistoryPage, AnItemDeletedOutsideVanishesAtTheNextRedraw) {
    setAside({{"Downloads/instalace.dmg", Destination::trash}});
    HistoryView page(m_model);
    ASSERT_EQ(page.list().rowCount(), 1);
    fs::remove(*m_model.history()[0].storedPath);
    m_model.setMessage(QStringLiteral("Hotovo: 0 položek."));
    EXPECT_EQ(page.list().rowCount(), 0);
    EXPECT_TRUE(page.emptyTextShown());
}

// The status word for every phase and, for a finished move, both places.
struct StatusCase {
    const char* rule;
    Phase phase;
    Destination destination;
    bool stillThere;
    const char* text;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.rule; }

class HistoryStatusWord : public HistoryPage, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(HistoryStatusWord, NamesWhereTheItemIs) {
    const StatusCase& c = GetParam();
    setAside({{"Downloads/instalace.dmg", c.destination}});
    LogRecord record = m_model.history().at(0);
    if (!c.stillThere) fs::remove_all(*record.storedPath);
    record.phase = c.phase;
    EXPECT_EQ(historyStatus(record), QString::fromUtf8(c.text));
}

INSTANTIATE_TEST_SUITE_P(
    Phases, HistoryStatusWord,
    ::testing::Values(StatusCase{"inQuarantine", Phase::done, Destination::quarantine, true, "v karanténě"},
                      StatusCase{"goneFromQuarantine", Phase::done, Destination::quarantine, false,
                                 "už není v karanténě"},
                      StatusCase{"inTrash", Phase::done, Destination::trash, true, "v koši"},
                      StatusCase{"goneFromTrash", Phase::done, Destination::trash, false, "už není v koši"},
                      StatusCase{"failed", Phase::failed, Destination::trash, true, "nepodařilo se, zůstalo na místě"},
                      StatusCase{"restored", Phase::restored, Destination::quarantine, true, "obnoveno"},
                      StatusCase{"purged", Phase::purged, Destination::trash, false, "trvale smazáno"},
                      StatusCase{"emptied", Phase::emptied, Destination::trash, false, "trvale smazáno z koše"},
                      StatusCase{"intent", Phase::intent, Destination::quarantine, true, "nedokončeno"}),
    [](const auto& info) { return std::string(info.param.rule); });

} // namespace
} // namespace velmora
