// The history page over the self-test sandbox: what it lists and counts,
// what it says before the history is known, what its buttons hand to the
// model and the dialogs, the count it shows while everything is deleted,
// and a list that keeps its place when a restore takes out one row.
#include "Controls/RowList.h"
#include "Model/Model.h"
#include "Pages/Safety/HistoryRows.h"
#include "Pages/Safety/HistoryStatus.h"
#include "Pages/Safety/HistoryView.h"
#include "Controls/ByteText.h"
#include "Model/SetAside.h"
#include "VelmoraMain/Doubles/HeldWorkPool.h"
#include "VelmoraMain/Doubles/ListRows.h"
#include "VelmoraMain/Doubles/TestFacilities.h"
#include "VelmoraMain/Doubles/WaitFor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture object for each test, so no history or sandbox carries over from
// one to the next. The order of the members matters: m_model is built from the fixture and the
// doubles, so both must be declared before it, and they outlive it when the members are destroyed
// in reverse.
class HistoryPage : public ::testing::Test {
protected:
    std::shared_ptr<Fixture> m_fixture = std::make_shared<Fixture>();
    test::TestFacilities m_doubles;
    Model m_model{m_fixture, m_doubles.facilities()};

    // Runs a real cleanup in the sandbox, so the records and the files they point to agree, then
    // brings the model to the state after a finished check. Tests call it before they build the
    // page, which then has its rows from the start.
    void setAside(const std::vector<std::pair<std::string, Destination>>& items) {
        std::vector<CleanupRequest> requests;
        for (const auto& [relative, destination] : items)
            requests.push_back({m_fixture->path(relative), "Test", destination, std::nullopt});
        auto core = m_model.makeCore();
        const CleanupPlan plan = core->prepare(requests);
        // A relative path that the plan leaves out is caught here. The assertion returns from this
        // helper alone, so the test that called it still runs on and fails at its own row counts
        // as well.
        ASSERT_EQ(plan.items.size(), items.size());
        (void)core->execute(plan, false);
        // The history has to be handed over first: the check that follows compares it with the
        // disk and makes stored() from it. Without the wait, a test that counts rows right after
        // building the page could find none.
        m_model.setHistory(core->log().current());
        test::waitFor(m_model.recheckStored());
    }

    // Counts through the view's model, so it tells what the list has to draw, not what the history
    // holds.
    static int rows(const HistoryView& page) { return page.list()->model()->rowCount(); }
    static QString rowText(const HistoryView& page, int row, int role) {
        return page.list()->model()->index(row, 0).data(role).toString();
    }
    // The click falls in the rectangle that the row painter itself computes for the button, so the
    // test keeps no copy of the layout. The tests that click resize and show the page first, so
    // that the rows have real geometry.
    static void restore(HistoryView& page, int row) {
        test::clickRow(*page.list(), row, [&](const QRect& rect) { return HistoryRowPainter::restoreRect(rect, page.list()); });
    }
    static void purge(HistoryView& page, int row) {
        test::clickRow(*page.list(), row, [&](const QRect& rect) { return HistoryRowPainter::purgeRect(rect, page.list()); });
    }
};

// Goes through the three states in turn: nothing asked for, reading, and known to be empty. The
// sentence for an empty history may appear in the last one alone, or the user would be told that
// nothing is there before anyone has looked.
TEST_F(HistoryPage, WhileTheHistoryIsReadItSaysItIsLoadingNotThatNothingIsThere) {
    HistoryView page(m_model);
    EXPECT_FALSE(page.loadingTextShown()) << "nothing is being read";
    EXPECT_FALSE(page.emptyTextShown()) << "the journal has not been read";

    // A QCoro task runs at once up to its first suspension, so the loading text can be checked
    // while the launch is still under way. The task is kept and waited for below.
    QCoro::Task<> launching = m_model.start();
    EXPECT_TRUE(page.loadingTextShown());
    EXPECT_FALSE(page.emptyTextShown()) << "the journal has not been read yet";
    EXPECT_FALSE(page.headerShown());
    test::waitFor(std::move(launching));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.emptyTextShown(); }, 10000));
    EXPECT_FALSE(page.loadingTextShown());

    // A second model over the same sandbox gets its history directly, without a launch. An empty
    // history alone must not bring the sentence. The test asks for no check itself, so the one
    // that brings it has to be started by the code under test.
    Model later{m_fixture, m_doubles.facilities()};
    HistoryView laterPage(later);
    later.setHistory({});
    EXPECT_FALSE(laterPage.emptyTextShown()) << "read, but not yet checked against the disk";
    ASSERT_TRUE(QTest::qWaitFor([&] { return laterPage.emptyTextShown(); }, 10000));
    EXPECT_FALSE(laterPage.loadingTextShown());
}

TEST_F(HistoryPage, AnEmptyHistoryShowsItsSentenceAndAnEmptyList) {
    // The check is finished before the page is built, so the expectations below hold at once and
    // need no waiting.
    m_model.setHistory({});
    test::waitFor(m_model.recheckStored());
    HistoryView page(m_model);
    EXPECT_EQ(page.title(), QStringLiteral("Historie"));
    EXPECT_TRUE(page.emptyTextShown());
    EXPECT_FALSE(page.loadingTextShown());
    EXPECT_FALSE(page.headerShown());
    EXPECT_EQ(rows(page), 0);
    EXPECT_FALSE(page.list()->isHidden()) << "the list is there even when empty";
}

TEST_F(HistoryPage, ListsOnlyWhatIsStillSetAsideAndCountsItsRecordedBytes) {
    // The items are set aside in this order and listed newest first: once the third is gone,
    // "instalace.dmg" is row 0 and "com.example.app" row 1.
    setAside({{"Library/Caches/com.example.app", Destination::quarantine},
              {"Downloads/instalace.dmg", Destination::trash},
              {"Downloads/film.crdownload", Destination::trash}});
    // The third item was deleted from the Trash outside the app.
    std::int64_t recorded = 0;
    // Adds up the bytes of the two records that stay, as the journal has them, and removes the
    // third item's stored file behind the model's back. The model still holds three records
    // afterwards; it takes a check against the disk to leave one out.
    for (const LogRecord& record : m_model.history()) {
        if (record.originalPath.ends_with("film.crdownload"))
            fs::remove(*record.storedPath);
        else
            recorded += record.bytes;
    }
    // Guards the header check below: with a sum of zero, a header that counted nothing would pass
    // too.
    ASSERT_GT(recorded, 50'000);

    HistoryView page(m_model);
    // The page shows what was last checked and has it checked again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows(page) == 2; }, 10000));

    EXPECT_FALSE(page.emptyTextShown());
    ASSERT_TRUE(page.headerShown());
    EXPECT_EQ(page.headerText(), QStringLiteral("Odloženo: 1 v karanténě, 1 v koši, ") + byteText(recorded));
    ASSERT_EQ(rows(page), 2);
    EXPECT_EQ(rowText(page, 0, Qt::ToolTipRole), QString::fromStdString(m_fixture->path("Downloads/instalace.dmg")));
    EXPECT_EQ(rowText(page, 0, Qt::DisplayRole), QStringLiteral("instalace.dmg"));
    // Just the end of the detail text is compared, the place and the size; what stands before them
    // is left open, and the whole text is printed on failure.
    EXPECT_TRUE(rowText(page, 0, HistoryRows::detailRole)
                    .endsWith(QStringLiteral(" · v koši · ") + byteText(m_model.stored()->at(0).bytes)))
        << rowText(page, 0, HistoryRows::detailRole).toStdString();
    EXPECT_EQ(rowText(page, 1, Qt::DisplayRole), QStringLiteral("com.example.app"));

    // The click deletes nothing: it hands the list to the model and asks for the confirmation, and
    // the test ends there.
    QTest::mouseClick(page.deleteAllButton(), Qt::LeftButton);
    EXPECT_EQ(m_model.purgingAll(), m_model.stored()) << "exactly the rows shown, the very list";
    EXPECT_EQ(m_model.purgingAll()->size(), 2u);
    EXPECT_TRUE(m_model.confirmPurgeAll());
}

// At 50,000 records every copy, comparison or relayout of the list holds the
// window: checks that find what the page shows, even checks that overlapped,
// change nothing at all.
TEST_F(HistoryPage, ChecksThatFindTheSameItemsKeepTheListAndItsRows) {
    // The page is built before there is any history, so it has to follow each change that the
    // model tells from here on.
    HistoryView page(m_model);
    std::vector<CleanupRequest> requests{{m_fixture->path("Library/Caches/com.example.app"), "Test", Destination::quarantine, std::nullopt},
                                         {m_fixture->path("Downloads/instalace.dmg"), "Test", Destination::trash, std::nullopt}};
    // The cleanup is done by hand because setAside() waits for its own check, and here two checks
    // have to overlap while the list is still unknown.
    const auto core = m_model.makeCore();
    (void)core->execute(core->prepare(requests), false);
    // Starts to listen before the history is handed over, so that a change of the stored list told
    // too early would be counted as well.
    QSignalSpy told(&m_model, &Model::changed);
    m_model.setHistory(core->log().current());
    // Begun together, before any has answered: none compares with a list the others made.
    QCoro::Task<> first = m_model.recheckStored();
    // Both checks are begun before either is waited for. Waiting for the first one here would let
    // the second compare with a finished list, which is the easier case.
    QCoro::Task<> second = m_model.recheckStored();
    test::waitFor(std::move(first));
    test::waitFor(std::move(second));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows(page) == 2; }, 10000));
    // Each entry of the spy is the argument list of one signal, so this counts the changes of the
    // stored field alone. Several checks found the same two items, yet the change is told once.
    EXPECT_EQ(std::ranges::count(told, QVariantList{QVariant::fromValue(Model::Field::stored)}), 1);

    const RecordList shown = m_model.stored();
    // These spies are made after the list has settled, so whatever they record comes from the
    // second reading below.
    QSignalSpy changed(&m_model, &Model::changed);
    QAbstractItemModel& list = *page.list()->model();
    QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&list, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);

    // An equal but separate copy stands for a journal read again. No change of any field may be
    // told below, so the model has to notice here already that the records are the same.
    m_model.setHistory(std::vector<LogRecord>(m_model.history()));  // read again, the same
    test::waitFor(m_model.recheckStored());

    EXPECT_EQ(m_model.stored(), shown);
    // Empty for every field, not just for the stored list: a signal for an unchanged history would
    // set the page to work for nothing.
    EXPECT_TRUE(changed.empty());
    EXPECT_TRUE(reset.empty());
    EXPECT_TRUE(removed.empty());
    EXPECT_TRUE(inserted.empty());
}

TEST_F(HistoryPage, WhileBusyOnlyTheDeleteAllButtonIsDisabled) {
    setAside({{"Downloads/instalace.dmg", Destination::trash}});
    HistoryView page(m_model);
    page.resize(1000, 600);
    page.show();
    // The flag is set by hand with no work behind it, so the button's state follows from the flag
    // alone.
    m_model.setBusy(true);
    EXPECT_FALSE(page.deleteAllButton()->isEnabled());
    ASSERT_EQ(rows(page), 1);
    // The click has to reach the row's own button while the model is busy; the request for
    // confirmation is the proof that it did.
    purge(page, 0);
    EXPECT_TRUE(m_model.confirmPurge()) << "a row's buttons still answer";
    m_model.setBusy(false);
    EXPECT_TRUE(page.deleteAllButton()->isEnabled());
}

// While everything is deleted the header counts on; the rows on their way
// out say so and offer nothing more, and a row the deletion does not take
// keeps its buttons.
TEST_F(HistoryPage, RowsBeingDeletedSaySoAndOfferNoButtons) {
    setAside({{"Library/Caches/com.example.app", Destination::quarantine},
              {"Downloads/instalace.dmg", Destination::trash}});
    HistoryView page(m_model);
    page.resize(1000, 600);
    page.show();
    ASSERT_EQ(rows(page), 2);
    ASSERT_EQ(rowText(page, 0, Qt::DisplayRole), QStringLiteral("instalace.dmg"));
    // Counts the buttons that the keyboard can reach in a row. The clicks further down test the
    // mouse separately, since a button could vanish for one and still answer the other.
    const auto buttons = [&](int row) { return page.list()->keysOf(page.list()->model()->index(row, 0)).buttons.size(); };
    ASSERT_EQ(buttons(0), 2);

    // Sets up a running deletion by hand, with nothing really deleted: row 0 is in the list being
    // purged, row 1 is not, and the progress stands at 0 of 1. This way both kinds of row can be
    // looked at for as long as needed.
    m_model.setPurgingAll(shareRecords({m_model.stored()->at(0)}));
    m_model.setBusy(true);
    m_model.setPurgeProgress(std::pair<std::int64_t, std::int64_t>(0, 1));

    EXPECT_TRUE(rowText(page, 0, HistoryRows::detailRole).contains(QStringLiteral(" · maže se trvale · ")))
        << rowText(page, 0, HistoryRows::detailRole).toStdString();
    EXPECT_EQ(buttons(0), 0) << "Tab finds no button on a row being deleted";
    purge(page, 0);
    EXPECT_FALSE(m_model.confirmPurge()) << "its \"Smazat trvale…\" does not answer";
    // A restore clears the banners the moment it begins: the banner stays when none began.
    m_model.setMessage(QStringLiteral("Hotovo: 1 položka."));
    restore(page, 0);
    EXPECT_EQ(m_model.message(), QStringLiteral("Hotovo: 1 položka.")) << "nor does its \"Obnovit\"";
    // Neither click touched the stored item: it was not deleted, and no restore moved it back.
    EXPECT_TRUE(fs::exists(*m_model.stored()->at(0).storedPath));

    EXPECT_TRUE(rowText(page, 1, HistoryRows::detailRole).contains(QStringLiteral(" · v karanténě · ")));
    EXPECT_EQ(buttons(1), 2);
    // The confirmation was still unset after the click on row 0, so it is this click that sets it.
    purge(page, 1);
    EXPECT_TRUE(m_model.confirmPurge()) << "a row the deletion leaves keeps its buttons";

    // The test does not clear the list of items being purged itself. The end of the progress and
    // of the busy state has to be enough to give row 0 its place and its buttons back.
    m_model.setPurgeProgress(std::nullopt);
    m_model.setBusy(false);
    EXPECT_TRUE(rowText(page, 0, HistoryRows::detailRole).contains(QStringLiteral(" · v koši · ")))
        << "a deletion that ended leaves the rows it did not take as they were";
    EXPECT_EQ(buttons(0), 2);
}

TEST_F(HistoryPage, RowButtonsRestoreAtOnceOrAskBeforeDeleting) {
    setAside({{"Library/Caches/com.example.app", Destination::quarantine},
              {"Downloads/instalace.dmg", Destination::trash}});
    HistoryView page(m_model);
    page.resize(1000, 600);
    page.show();
    ASSERT_EQ(rows(page), 2);

    // Row 1 is the item set aside first. Asking about a row other than the top one shows that the
    // record handed over belongs to the row clicked.
    purge(page, 1);
    ASSERT_TRUE(m_model.purging());
    EXPECT_EQ(m_model.purging()->originalPath, m_fixture->path("Library/Caches/com.example.app"));
    EXPECT_TRUE(m_model.confirmPurge());
    EXPECT_TRUE(fs::exists(*m_model.purging()->storedPath)) << "nothing deleted before the dialog";

    // The restore needs no confirmation and is done while the question about the other row is
    // still open. It must take its own row, not the one named in purging().
    restore(page, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_model.message().has_value(); }, 10000));
    EXPECT_EQ(m_model.message(), QStringLiteral("Obnoveno."));
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows(page) == 1; }, 10000)) << "the restored row is gone";
    EXPECT_TRUE(fs::exists(m_fixture->path("Downloads/instalace.dmg")));
}

// "Obnovit" pressed by keys: the keys stay on "Obnovit", now of the row
// that took the restored one's place, so the ring does not vanish and the
// next Space acts where the last one did.
TEST_F(HistoryPage, ARestoreByKeysLeavesTheKeysOnTheNextRowsRestoreButton) {
    // Three items leave a row above and a row below the one restored, so keys that jumped to the
    // top of the list would be noticed.
    setAside({{"Library/Caches/com.example.app", Destination::quarantine},
              {"Downloads/instalace.dmg", Destination::trash},
              {"Downloads/film.crdownload", Destination::trash}});
    HistoryView page(m_model);
    page.resize(1000, 600);
    page.show();
    page.activateWindow();
    // A widget has the keyboard focus in an active window only; without this wait the focus check
    // below could fail for reasons outside the list.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    RowListView& list = *page.list();
    list.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(list.hasFocus());
    // Down makes row 1 current, and Tab then goes into that row, to the first of its buttons.
    QTest::keyClick(&list, Qt::Key_Down);
    QTest::keyClick(&list, Qt::Key_Tab);
    ASSERT_EQ(list.currentIndex().row(), 1);
    ASSERT_EQ(list.focusedButton(), 0) << "on \"Obnovit\"";
    const QString restored = rowText(page, 1, Qt::DisplayRole);
    // Both names are read before the key is pressed, because afterwards row 1 is a different item.
    const QString below = rowText(page, 2, Qt::DisplayRole);

    QTest::keyClick(&list, Qt::Key_Space);
    // Waits for the message and the shorter list together, since either may come first. On failure
    // the model's error is printed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_model.message() == QStringLiteral("Obnoveno.") && rows(page) == 2; }, 10000))
        << m_model.error().value_or(QString()).toStdString();
    // Lets events still in the queue run, so that the focus is looked at after the list has
    // settled.
    QApplication::processEvents();
    EXPECT_FALSE(test::texts(list).contains(restored));
    EXPECT_TRUE(list.hasFocus());
    EXPECT_EQ(list.currentIndex().data().toString(), below) << "the row now in its place";
    EXPECT_EQ(list.focusedButton(), 0) << "its \"Obnovit\" holds the keys";
}

TEST_F(HistoryPage, AnItemDeletedOutsideVanishesAtTheNextRedraw) {
    setAside({{"Downloads/instalace.dmg", Destination::trash}});
    HistoryView page(m_model);
    // The check in setAside() ran before the file is removed, so the row is there at first even
    // though the page looks at the disk again later.
    ASSERT_EQ(rows(page), 1);
    fs::remove(*m_model.history()[0].storedPath);
    // The text has no bearing on the result: it is a change that makes the page redraw, and the
    // test calls for no check itself.
    m_model.setMessage(QStringLiteral("Hotovo: 0 položek."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows(page) == 0; }, 10000));
    EXPECT_TRUE(page.emptyTextShown());
}

TEST_F(HistoryPage, DeletingEverythingCountsTheItemsDoneInTheHeader) {
    setAside({{"Library/Caches/com.example.app", Destination::quarantine},
              {"Downloads/instalace.dmg", Destination::trash},
              {"Downloads/film.crdownload", Destination::trash}});
    HistoryView page(m_model);
    EXPECT_EQ(page.progressText(), QString());
    // Read as each change arrives; the page heard it first, having connected first.
    QStringList shown;
    // Qt calls slots in the order they were connected. The page connected in its constructor, so
    // its text is already up to date when this one reads it.
    QObject::connect(&m_model, &Model::changed, &page, [&](Model::Field field) {
        if (field == Model::Field::purgeProgress) shown << page.progressText();
    });

    QTest::mouseClick(page.deleteAllButton(), Qt::LeftButton);
    // The click has put the list into purgingAll(); passing it on here takes the place of the
    // user's confirmation.
    test::waitFor(m_model.purgeAll(m_model.purgingAll()));

    // Items whose deletion takes long are counted on the way as well; three small ones usually are not.
    ASSERT_GE(shown.size(), 3);
    EXPECT_EQ(shown.front(), QStringLiteral("Mažu trvale 0 z 3"));
    EXPECT_EQ(shown[shown.size() - 2], QStringLiteral("Mažu trvale 3 z 3"));
    EXPECT_EQ(shown.back(), QString());
    // Takes the third word as a number: "Mažu trvale 2 z 3" gives 2. The loop stops before the
    // last entry, which is empty and has no count. With just three entries it makes one
    // comparison, 0 against 3.
    const auto done = [](const QString& text) { return text.section(QLatin1Char(' '), 2, 2).toInt(); };
    for (qsizetype i = 1; i + 1 < shown.size(); ++i)
        EXPECT_LT(done(shown[i - 1]), done(shown[i])) << "every count comes further";
    EXPECT_EQ(m_model.message(), QStringLiteral("Trvale smazáno: 3 položek."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows(page) == 0; }, 10000));
    EXPECT_TRUE(page.emptyTextShown());
}

// A row whose item the deletion took never offers "Obnovit" or "Smazat
// trvale…" again, nor says the item is gone: not when the deletion ends,
// nor while the history is read again after it. The workers are held from
// the last item on, so the list that follows cannot come before the look.
TEST_F(HistoryPage, NoRowTheDeletionTookIsDrawnLiveBeforeTheListThatFollows) {
    std::vector<std::pair<std::string, Destination>> items;
    for (int i = 0; i < 6; ++i) {
        const std::string relative = "Downloads/odpad " + std::to_string(i) + ".bin";
        m_fixture->write(relative, "obsah");
        // Every third item goes to the Trash, here numbers 2 and 5, and the other four to
        // quarantine, so rows of both places are watched.
        items.emplace_back(relative, i % 3 == 2 ? Destination::trash : Destination::quarantine);
    }
    setAside(items);
    HistoryView page(m_model);
    page.resize(1000, 600);
    page.show();
    ASSERT_EQ(rows(page), 6);
    // The cast holds only while the list shows HistoryRows directly; a proxy model put between
    // them would make it undefined behaviour. It is needed to reach the records behind the rows.
    const auto& shown = static_cast<const HistoryRows&>(*page.list()->model());
    // The first row drawn with its buttons although its item is gone, or its "už není".
    const auto deletedRowDrawnLive = [&]() -> std::optional<QString> {
        // Sets what a row shows against its record: a row not marked as being purged must have an
        // item that is still set aside. The name and detail of the first offender are returned, so
        // a failure says which row it was.
        for (int row = 0; row < rows(page); ++row) {
            const bool live = !page.list()->model()->index(row, 0).data(HistoryRows::purgingRole).toBool();
            const QString detail = rowText(page, row, HistoryRows::detailRole);
            if ((live && !isSetAside(shown.records()->at(static_cast<std::size_t>(row)))) ||
                detail.contains(QStringLiteral("už není")))
                return rowText(page, row, Qt::DisplayRole) + QStringLiteral(": ") + detail;
        }
        return std::nullopt;
    };
    // Keeps the first wrong row seen at any change, even if a later redraw puts it right, since
    // the user would have seen it for that moment.
    std::optional<QString> seen;
    std::optional<test::HeldWorkPool> held;
    QObject::connect(&m_model, &Model::changed, &page, [&](Model::Field) {
        const Model::Progress& progress = m_model.purgeProgress();
        // At 6 of 6 the workers are held, before the progress is cleared and the history is read
        // again. From then on the rows are examined at this and each later change. The page
        // connected earlier and has already reacted.
        if (!held && progress && progress->first == progress->second) held.emplace();
        if (held && !seen) seen = deletedRowDrawnLive();
    });

    QTest::mouseClick(page.deleteAllButton(), Qt::LeftButton);
    QCoro::Task<> purging = m_model.purgeAll(m_model.purgingAll());
    // The task cannot be waited for here: what it still needs is held, so it would not end. The
    // loop runs just until the progress is cleared, which is the moment when rows could turn live
    // again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return held && !m_model.purgeProgress(); }, 10000)) << "the deletion ended";
    // Runs the events the page may have put off, so the second look below also covers a late
    // redraw.
    QApplication::processEvents();
    EXPECT_EQ(seen, std::nullopt);
    EXPECT_EQ(deletedRowDrawnLive(), std::nullopt);

    // The workers must be let go before the task is waited for, or the wait would not end.
    held->release();
    test::waitFor(std::move(purging));
    EXPECT_EQ(m_model.message(), QStringLiteral("Trvale smazáno: 6 položek."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_model.busy() && rows(page) == 0; }, 10000));
}

TEST_F(HistoryPage, ARestoreKeepsTheListsPlace) {
    std::vector<std::pair<std::string, Destination>> items;
    // Forty rows are more than a page 500 pixels high can show, so the list has a place to lose.
    for (int i = 0; i < 40; ++i) {
        const std::string relative = "Downloads/soubor " + std::to_string(i) + ".zip";
        m_fixture->write(relative, "obsah");
        items.emplace_back(relative, Destination::quarantine);
    }
    setAside(items);
    HistoryView page(m_model);
    page.resize(1000, 500);
    page.show();
    QApplication::processEvents();
    QAbstractItemView& list = *page.list();
    list.scrollTo(list.model()->index(25, 0), QAbstractItemView::PositionAtTop);
    // The top row is read back, not taken to be row 25, because a list cannot scroll past its end
    // and may stop earlier. The row restored is two below it: with row 25 on top, row 27 goes and
    // row 25 has to stay.
    const QString top = list.indexAt(QPoint(5, 5)).data().toString();
    const int target = list.indexAt(QPoint(5, 5)).row() + 2;
    const QString restored = list.model()->index(target, 0).data().toString();
    ASSERT_FALSE(top.isEmpty());
    QSignalSpy removed(list.model(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(list.model(), &QAbstractItemModel::modelReset);

    restore(page, target);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_model.message() == QStringLiteral("Obnoveno."); }, 10000))
        << m_model.error().value_or(QString()).toStdString();
    // The message may come before the new list, so the row count is waited for separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows(page) == 39; }, 10000));
    EXPECT_EQ(reset.count(), 0);
    ASSERT_EQ(removed.count(), 1) << "just the restored row goes";
    // The signal's arguments are the parent, the first and the last row; both ends equal to the
    // target mean that one row went, and the right one.
    EXPECT_EQ(removed.at(0).at(1).toInt(), target);
    EXPECT_EQ(removed.at(0).at(2).toInt(), target);
    EXPECT_FALSE(test::texts(list).contains(restored));
    EXPECT_EQ(list.indexAt(QPoint(5, 5)).data().toString(), top) << "the first row shown is still the same";
}

// The status word for every phase and, for a finished move, both places.
struct StatusCase {
    // Becomes the end of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* rule;
    Phase phase;
    Destination destination;
    // False has the stored item removed from the disk before the status is asked for.
    bool stillThere;
    const char* text;
};

// GoogleTest finds this by its name and argument type and prints the case's rule in place of the
// raw bytes of the struct.
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.rule; }

// HistoryPage is already a test fixture, so the parameter comes in through WithParamInterface;
// this keeps setAside() and the model at hand.
class HistoryStatusWord : public HistoryPage, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(HistoryStatusWord, NamesWhereTheItemIs) {
    const StatusCase& c = GetParam();
    setAside({{"Downloads/instalace.dmg", c.destination}});
    // A copy: the phase written below changes neither the model's history nor the journal.
    LogRecord record = m_model.history().at(0);
    // remove_all takes a file and a folder alike. It has to run before the status is asked for,
    // since a finished move is worded by what is on the disk.
    if (!c.stillThere) fs::remove_all(*record.storedPath);
    // Each case starts from a really finished move and gets its phase written over, so phases that
    // are hard to reach need no scenario of their own.
    record.phase = c.phase;
    EXPECT_EQ(historyStatus(record), QString::fromUtf8(c.text));
}

// A finished move appears four times, in both places and with the item there or gone, as its words
// depend on both. The other phases appear once each, with fixed words.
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
