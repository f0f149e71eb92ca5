// The history's actions and the never-delete list's changes on the
// self-test sandbox: what each reports, what it moves and what it leaves.
#include "Controls/Notices.h"
#include "Model/Model.h"
#include "Model/PurgeInterrupted.h"
#include "Model/SetAside.h"
#include "Platform/DurableStep.h"
#include "Safety/Exclusions.h"
#include "Safety/PurgeRemains.h"
#include "Support/ImmutableFlag.h"
#include "Support/PathText.h"
#include "Support/StoppedPurge.h"
#include "Support/ThrowawayTree.h"
#include "Theme/Theme.h"
#include "VelmoraMain/Doubles/TestFacilities.h"
#include "VelmoraMain/Doubles/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Puts another entry of the same name where the item is stored. It is made
// before the item goes, so it cannot be given the item's freed inode.
void replaceStored(const LogRecord& record) {
    // A failed assertion leaves just this function; the calling test goes on and fails at its own
    // checks.
    ASSERT_TRUE(record.storedPath);
    const std::string other = *record.storedPath + ".other";
    std::ofstream(other) << "jiný";
    // The stored item may be a folder with contents, and a file cannot be renamed onto a folder,
    // so the place is cleared first.
    fs::remove_all(*record.storedPath);
    fs::rename(other, *record.storedPath);
}

// Gives each test a sandbox, a Model on it and the two steps most of them start with: setAside()
// puts samples away and recordOf() fetches the record of one. The test then awaits one action of
// the Model and checks its report against the disk.
class SafetyActions : public ::testing::Test {
protected:
    std::shared_ptr<Fixture> m_fixture = std::make_shared<Fixture>();
    test::TestFacilities m_doubles;
    // Declared last, because it is built from the two members above and has to be destroyed before
    // them.
    Model m_model{m_fixture, m_doubles.facilities()};

    // Moves the samples through the model's engine and reads the history, as a cleanup does.
    std::vector<ItemResult> setAside(const std::vector<std::pair<std::string, Destination>>& items) {
        std::vector<CleanupRequest> requests;
        for (const auto& [relative, destination] : items)
            requests.push_back({m_fixture->path(relative), "Test", destination, std::nullopt});
        // The Model keeps the engine built here as its own, so tests can reach the same journal
        // later through core().
        auto core = m_model.makeCore();
        const CleanupPlan plan = core->prepare(requests);
        // A sample the engine refused would be missing from the plan. The check does not stop the
        // test, as a fatal assertion cannot be used in a function that returns a value.
        EXPECT_EQ(plan.items.size(), items.size());
        auto results = core->execute(plan, false);
        // The engine was run without the Model's actions, so the Model has to be handed the new
        // history or it would go on showing the old one.
        m_model.setHistory(core->log().current());
        return results;
    }

    // Returns a copy, which stays valid when an action replaces the Model's history. Tests use it
    // afterwards to find where the item was stored.
    LogRecord recordOf(const std::string& relative) const {
        for (const LogRecord& record : m_model.history())
            if (record.originalPath == m_fixture->path(relative)) return record;
        // Marks the test as failed but lets it run on with an empty record, which has no stored
        // path.
        ADD_FAILURE() << "no record of " << relative;
        return {};
    }
};

TEST_F(SafetyActions, RestoreBringsTheItemBackAndRecordsIt) {
    setAside({{"Downloads/instalace.dmg", Destination::trash}});
    const LogRecord record = recordOf("Downloads/instalace.dmg");
    // Settles that there is something to restore, so that the missing stored file below is the
    // restore's doing.
    ASSERT_TRUE(isSetAside(record));

    test::waitFor(m_model.restore(record));

    EXPECT_EQ(m_model.message(), QStringLiteral("Obnoveno."));
    EXPECT_EQ(m_model.error(), std::nullopt);
    EXPECT_EQ(test::readWholeFile(m_fixture->path("Downloads/instalace.dmg")), "dmg");
    EXPECT_FALSE(fs::exists(*record.storedPath));
    ASSERT_EQ(m_model.history().size(), 1u);
    EXPECT_EQ(m_model.history()[0].phase, Phase::restored);
    // stored() holds nothing until a check has been made, so the test asks first that the list is
    // there and then that it is empty.
    test::waitFor(m_model.recheckStored());
    ASSERT_TRUE(m_model.stored());
    EXPECT_TRUE(m_model.stored()->empty());
}

struct StoppedPurgeCase {
    const char* rule;
    // The durable step of the purge after which it stops: 1 is the journal's
    // note that the purge began, 2 the item's own first step.
    int stoppedAfter;
    const char* message;
    bool whole;  // reported as a success; a partial restore wears the warning's look
};

// Whether the picture holds a solid pixel of `colour`: the banner's symbol is
// drawn in its colour, so this tells a success's check from a warning's sign.
bool drawsIn(QWidget& widget, const QColor& colour) {
    // grab() draws the widget into a picture, and the fixed format gives each pixel eight bits a
    // channel whatever the screen uses.
    const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Each channel may differ by 6, so a wanted red of 100 accepts 94 to 106. Pixels that
            // are not fully opaque are passed over.
            if (pixel.alpha() == 255 && std::abs(pixel.red() - colour.red()) <= 6 &&
                std::abs(pixel.green() - colour.green()) <= 6 && std::abs(pixel.blue() - colour.blue()) <= 6)
                return true;
        }
    // A picture without pixels ends here too, so the test asserts that the banner is shown before
    // it trusts a "no".
    return false;
}

void PrintTo(const StoppedPurgeCase& c, std::ostream* os) { *os << c.rule; }

class RestoreAfterAStoppedPurge : public SafetyActions, public ::testing::WithParamInterface<StoppedPurgeCase> {};

TEST_P(RestoreAfterAStoppedPurge, SaysIncompleteOnlyOnceTheDeletionBegan) {
    const StoppedPurgeCase& c = GetParam();
    // Known files give the last check something to find: b.db has to come back with its content in
    // both cases.
    m_fixture->write("Library/Caches/com.example.app/a.db", "a");
    m_fixture->write("Library/Caches/com.example.app/b.db", "b");
    setAside({{"Library/Caches/com.example.app", Destination::quarantine}});
    const LogRecord record = recordOf("Library/Caches/com.example.app");
    ASSERT_EQ(test::purgeStoppedAfter(*m_model.core(), {record.id}, c.stoppedAfter), 1);
    // The purge ran on the engine directly. Without this the restore would be given the record as
    // it was before the purge, without its note.
    m_model.setHistory(m_model.core()->log().current());
    // The note reads the same in both cases, so it cannot tell whether the deletion reached the
    // item. The restore has to find that out before it picks its message.
    ASSERT_EQ(m_model.history().at(0).message, "Trvalé mazání zahájeno");

    QWidget page;
    // The page owns the banner and deletes it at the end of the test, while the Model it listens
    // to still exists.
    auto* notices = new Notices(m_model, &page);
    page.show();

    test::waitFor(m_model.restore(m_model.history().at(0)));

    EXPECT_EQ(m_model.error(), std::nullopt);
    EXPECT_EQ(m_model.message(), QString::fromUtf8(c.message));
    ASSERT_TRUE(notices->messageShown());
    EXPECT_EQ(notices->messageText(), QString::fromUtf8(c.message));
    // Both colours are looked for, so a banner with the right words but the wrong look fails, and
    // so does one that shows both signs.
    EXPECT_EQ(drawsIn(*notices, Theme::success()), c.whole) << "the green check";
    EXPECT_EQ(drawsIn(*notices, Theme::warning()), !c.whole) << "the amber warning sign";
    EXPECT_EQ(test::readWholeFile(m_fixture->path("Library/Caches/com.example.app/b.db")), "b");
}

// Stopped after step 1, the purge has written its note and not touched the item, so the restore
// counts as whole. Stopped after step 2 it has begun on the item, and the same restore has to call
// itself partial.
INSTANTIATE_TEST_SUITE_P(
    Stopped, RestoreAfterAStoppedPurge,
    ::testing::Values(
        StoppedPurgeCase{"deletionBegan", 2,
                         "Obnoveno jen zčásti: trvalé mazání položky bylo přerušeno a část obsahu chybí.", false},
        StoppedPurgeCase{"notYetReached", 1, "Obnoveno.", true}),
    [](const auto& info) { return std::string(info.param.rule); });

TEST_F(SafetyActions, RestoreOntoAnOccupiedPlaceSaysSoAloneAndMovesNothing) {
    setAside({{"Library/Caches/com.example.app", Destination::quarantine}});
    const LogRecord record = recordOf("Library/Caches/com.example.app");
    // The folder's name became free when it went into quarantine. A plain file takes it, so an
    // overwrite or a merge would show in the file's text.
    m_fixture->write("Library/Caches/com.example.app", "nový");

    test::waitFor(m_model.restore(record));

    EXPECT_EQ(m_model.error(), QStringLiteral("Na původním místě už něco je, nic jsem nepřepsal."));
    EXPECT_EQ(m_model.message(), std::nullopt);
    EXPECT_EQ(test::readWholeFile(m_fixture->path("Library/Caches/com.example.app")), "nový");
    // The record was copied before the attempt, but the question is answered from the disk: the
    // item still lies at its stored path.
    EXPECT_TRUE(isSetAside(record)) << "the stored item stays where it was";
    EXPECT_EQ(test::readWholeFile(*record.storedPath + "/sub/more.bin"), "more");
    ASSERT_EQ(m_model.history().size(), 1u);
    // The refused restore leaves the operation done, so the item can be restored later, once the
    // place is free.
    EXPECT_EQ(m_model.history()[0].phase, Phase::done);
}

// The history read after a restore fails, and the restore rescans (a scan
// had run): the rescan clears the banners, and the failure must not go with them.
TEST_F(SafetyActions, ARestoreWhoseHistoryReadFailsKeepsThatErrorBesideItsReport) {
    setAside({{"Downloads/instalace.dmg", Destination::trash}});
    const LogRecord record = recordOf("Downloads/instalace.dmg");
    // Stands in for a scan without running one. The rescan after the restore depends on it, and it
    // is that rescan which could wipe the error.
    m_model.setScanned(true);
    const std::string journal = m_model.core()->log().path();
    // Once the restore is journalled, the journal becomes a folder nothing can read as one.
    setDurableStepHook([&] {
        // The hook runs at each durable step, so it reads the journal and waits for the restored
        // phase to be written. Acting sooner would make the restore itself fail, not the reading
        // after it.
        std::ifstream file(journal);
        const std::string text{std::istreambuf_iterator<char>(file), {}};
        if (text.find("\"restored\"") == std::string::npos) return;
        fs::rename(journal, journal + ".kept");
        fs::create_directory(journal);
        setDurableStepHook({});
    });

    test::waitFor(m_model.restore(record));
    // Needed when the restored phase was never seen and the hook is still set: it refers to this
    // test's variables and must not outlive them.
    setDurableStepHook({});

    EXPECT_EQ(test::readWholeFile(m_fixture->path("Downloads/instalace.dmg")), "dmg") << "the restore itself happened";
    // The report and the error stand side by side: the file is back, and only the reading of the
    // history went wrong.
    EXPECT_EQ(m_model.message(), QStringLiteral("Obnoveno."));
    ASSERT_TRUE(m_model.error().has_value()) << "the failed history read is still reported";
    EXPECT_TRUE(m_model.error()->startsWith(QStringLiteral("Obnovit nejde: "))) << m_model.error()->toStdString();
}

TEST_F(SafetyActions, AnyOtherRestoreFailureCarriesItsPrefix) {
    setAside({{"Downloads/instalace.dmg", Destination::trash}});
    const LogRecord record = recordOf("Downloads/instalace.dmg");
    // A file still lies at the stored path, but it is not the one recorded, so going by the path
    // alone would put a stranger's file into the user's folder.
    replaceStored(record);

    test::waitFor(m_model.restore(record));

    EXPECT_EQ(m_model.error(), QStringLiteral("Obnovit nejde: ") +
                                   QString::fromStdString(SafetyError::notRestorable().explanation()));
    EXPECT_FALSE(fs::exists(m_fixture->path("Downloads/instalace.dmg"))) << "nothing put back";
}

TEST_F(SafetyActions, PurgeDeletesTheStoredItemForGood) {
    setAside({{"Downloads/instalace.dmg", Destination::trash}});
    const LogRecord record = recordOf("Downloads/instalace.dmg");

    test::waitFor(m_model.purge(record));

    EXPECT_EQ(m_model.message(), QStringLiteral("Trvale smazáno."));
    EXPECT_EQ(m_model.error(), std::nullopt);
    EXPECT_FALSE(fs::exists(*record.storedPath));
    ASSERT_EQ(m_model.history().size(), 1u);
    // The operation stays in the history after its item is gone, now with the phase purged.
    EXPECT_EQ(m_model.history()[0].phase, Phase::purged);
}

TEST_F(SafetyActions, AFailedPurgeLeavesTheReplacementAlone) {
    setAside({{"Downloads/instalace.dmg", Destination::trash}});
    const LogRecord record = recordOf("Downloads/instalace.dmg");
    // Deleting by path alone would destroy a file the app never put there, and the check of its
    // text at the end would fail.
    replaceStored(record);

    test::waitFor(m_model.purge(record));

    EXPECT_EQ(m_model.error(), QStringLiteral("Smazat nejde: ") +
                                   QString::fromStdString(SafetyError::notRestorable().explanation()));
    EXPECT_EQ(m_model.message(), std::nullopt);
    EXPECT_EQ(test::readWholeFile(*record.storedPath), "jiný");
}

// A purge that stopped part way has journalled its beginning and left the
// item's remains under another name: the history is read again, so the
// page goes on listing what is left, incomplete, rather than losing it
// until the next start.
TEST_F(SafetyActions, APurgeThatStoppedPartWayKeepsWhatIsLeftOnTheList) {
    if (!test::runningAsRoot()) GTEST_SKIP() << "only root seals a file";
    setAside({{"Library/Caches/com.example.app", Destination::quarantine}});
    const LogRecord record = recordOf("Library/Caches/com.example.app");
    // The sealed file lies inside the folder, so the purge gets as far as noting its beginning and
    // then cannot finish the content.
    test::ImmutableFlag sealed(*record.storedPath + "/sub/more.bin");
    if (!sealed.isSet()) GTEST_SKIP() << "the temporary folder's file system keeps no immutable attribute";

    test::waitFor(m_model.purge(record));

    ASSERT_TRUE(m_model.error().has_value());
    EXPECT_TRUE(m_model.error()->startsWith(QStringLiteral("Smazat nejde: "))) << m_model.error()->toStdString();
    ASSERT_EQ(m_model.history().size(), 1u);
    EXPECT_EQ(m_model.history()[0].message, "Trvalé mazání zahájeno") << "the history was read again";
    test::waitFor(m_model.recheckStored());
    ASSERT_TRUE(m_model.stored());
    ASSERT_EQ(m_model.stored()->size(), 1u) << "what is left is still listed";
    // The listed entry has to be recognised as incomplete, or the page would offer the remains as
    // if the item were whole.
    EXPECT_TRUE(purgeInterrupted(m_model.stored()->at(0)));
}

TEST_F(SafetyActions, PurgeAllCountsTheDeletedAndTheFailed) {
    setAside({{"Library/Caches/com.example.app", Destination::quarantine},
              {"Library/Logs/Example", Destination::quarantine},
              {"Downloads/instalace.dmg", Destination::trash}});
    const LogRecord failing = recordOf("Library/Logs/Example");
    // One of the three stored items is no longer the recorded one, which gives the two deleted and
    // one failed of the message.
    replaceStored(failing);
    std::vector<Model::Field> busy;
    std::vector<Model::Progress> progress;
    // The lambda runs inside the signal, on the same thread, so it reads the progress as it was at
    // that very change.
    QObject::connect(&m_model, &Model::changed, [&](Model::Field field) {
        if (field == Model::Field::busy) busy.push_back(field);
        if (field == Model::Field::purgeProgress) progress.push_back(m_model.purgeProgress());
    });

    test::waitFor(m_model.purgeAll(shareRecords(m_model.history())));

    EXPECT_EQ(m_model.message(), QStringLiteral("Trvale smazáno: 2 položek. Nepodařilo se: 1."));
    // Items that could not be deleted are counted in the message and do not raise the error
    // banner.
    EXPECT_EQ(m_model.error(), std::nullopt);
    EXPECT_FALSE(m_model.busy());
    EXPECT_EQ(busy.size(), 2u) << "busy while deleting, then clear";
    using Count = std::pair<std::int64_t, std::int64_t>;
    // None of three, then all of them settled, the failed one too, then no
    // deletion running; items whose deletion takes long are counted on the way too.
    ASSERT_GE(progress.size(), 3u);
    EXPECT_EQ(progress.front(), Count(0, 3));
    EXPECT_EQ(progress[progress.size() - 2], Count(3, 3));
    EXPECT_EQ(progress.back(), std::nullopt);
    // Compares neighbouring counts and stops before the last entry, which is empty. The shortest
    // run, (0, 3), (3, 3) and nothing, gives one comparison, 0 < 3; a count reported twice would
    // fail.
    for (std::size_t i = 1; i + 1 < progress.size(); ++i)
        EXPECT_LT(progress[i - 1]->first, progress[i]->first) << "every count comes further";
    EXPECT_EQ(test::readWholeFile(*failing.storedPath), "jiný");
    int purged = 0;
    // Each comparison adds 1 or 0, so the sum is the number of purged records.
    for (const LogRecord& record : m_model.history()) purged += record.phase == Phase::purged;
    EXPECT_EQ(purged, 2);
}

TEST_F(SafetyActions, PurgeAllWithAnUnreadableJournalCountsEveryItemAsFailed) {
    setAside({{"Library/Caches/com.example.app", Destination::quarantine},
              {"Downloads/instalace.dmg", Destination::trash}});
    // A copy, since purgeAll() may replace the Model's history and the records are needed for the
    // checks afterwards.
    const std::vector<LogRecord> records = m_model.history();
    // The engine is already built and in use; its journal disappears from under it, so no record
    // can be looked up and both items count as failed.
    fs::remove(m_model.core()->log().path());

    test::waitFor(m_model.purgeAll(shareRecords(records)));

    EXPECT_EQ(m_model.message(), QStringLiteral("Trvale smazáno: 0 položek. Nepodařilo se: 2."));
    EXPECT_FALSE(m_model.busy());
    // Whatever the counts say, nothing may have been deleted: each item is still at its stored
    // path.
    for (const LogRecord& record : records) EXPECT_TRUE(isSetAside(record)) << record.originalPath;
}

TEST_F(SafetyActions, PurgeAllOfNothingStillReportsAndReadsTheHistory) {
    setAside({{"Downloads/instalace.dmg", Destination::trash}});
    // Empties just what the Model remembers. The journal on the disk keeps its entry, so the one
    // record found at the end must have been read from there.
    m_model.setHistory({});

    test::waitFor(m_model.purgeAll(shareRecords({})));

    // With no failures the sentence about them is left out, instead of reporting a zero.
    EXPECT_EQ(m_model.message(), QStringLiteral("Trvale smazáno: 0 položek."));
    EXPECT_EQ(m_model.history().size(), 1u);
}

// A stored item deleted for good from the Trash leaves the scan's Trash
// plan: emptying the Trash afterwards finds nothing gone that it listed.
struct TrashPurgeCase {
    const char* rule;
    // The way of deleting under test. It gets the record by reference, so the caller keeps the
    // record alive until the task has ended.
    std::function<QCoro::Task<>(Model&, const LogRecord&)> purge;
};

void PrintTo(const TrashPurgeCase& c, std::ostream* out) { *out << c.rule; }

class DeletedFromTheTrash : public SafetyActions, public ::testing::WithParamInterface<TrashPurgeCase> {};

TEST_P(DeletedFromTheTrash, LeavesTheTrashPlan) {
    setAside({{"Downloads/instalace.dmg", Destination::trash}});
    const LogRecord record = recordOf("Downloads/instalace.dmg");
    // The Trash plan comes from a scan, and the scan has to follow setAside() to list the item.
    // The next two checks make sure it does, or its absence later would mean nothing.
    test::waitFor(m_model.scan());
    ASSERT_TRUE(m_model.trash().has_value());
    ASSERT_TRUE(std::ranges::any_of(m_model.trash()->items,
                                    [&](const TrashItem& item) { return item.path == *record.storedPath; }));

    test::waitFor(GetParam().purge(m_model, record));
    ASSERT_FALSE(fs::exists(*record.storedPath));
    ASSERT_TRUE(m_model.trash().has_value());
    // No new scan is asked for here: the purge itself has to take the item out of the plan.
    EXPECT_TRUE(std::ranges::none_of(m_model.trash()->items,
                                     [&](const TrashItem& item) { return item.path == *record.storedPath; }));

    test::waitFor(m_model.emptyTrash(*m_model.trash()));
    // The text after the check is evaluated only when the check fails, and then there is an error
    // to read.
    EXPECT_EQ(m_model.error(), std::nullopt) << m_model.error()->toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Purges, DeletedFromTheTrash,
    ::testing::Values(
        TrashPurgeCase{"purgeOne", [](Model& model, const LogRecord& record) { return model.purge(record); }},
        TrashPurgeCase{"purgeAll", [](Model& model, const LogRecord& record) { return model.purgeAll(shareRecords({record})); }}),
    [](const auto& info) { return std::string(info.param.rule); });

TEST_F(SafetyActions, AnEngineThatCannotBeBuiltIsTheActionsFailure) {
    setAside({{"Downloads/instalace.dmg", Destination::trash}});
    const LogRecord record = recordOf("Downloads/instalace.dmg");
    // The Model of the fixture already has an engine from setAside(). A second one on the same
    // sandbox has none and must build it during the action, which is where the damaged list stops
    // it.
    Model fresh(m_fixture, m_doubles.facilities());
    fresh.setHistory(m_model.history());
    // An object in place of an array, so the list cannot be read and no engine comes of it.
    m_fixture->write("Library/Application Support/Velmora/exclusions.json", "{}");

    test::waitFor(fresh.restore(record));
    ASSERT_TRUE(fresh.error());
    EXPECT_TRUE(fresh.error()->startsWith(QStringLiteral("Obnovit nejde: "))) << fresh.error()->toStdString();
    test::waitFor(fresh.purgeAll(shareRecords({record})));
    ASSERT_TRUE(fresh.error());
    EXPECT_TRUE(fresh.error()->startsWith(QStringLiteral("Smazat nejde: "))) << fresh.error()->toStdString();
    // The failure comes before any deletion, and the busy state has to be cleared on that way out
    // too, or the page would stay locked.
    EXPECT_FALSE(fresh.busy());
    EXPECT_TRUE(isSetAside(record));
}

// isSetAside() over the ways an item can stop being the one the app put away.
struct SetAsideCase {
    const char* rule;
    // Alters the record, the disk or both. The record is passed by reference, so the test judges
    // what the case has made of it.
    std::function<void(LogRecord&)> change;
    bool setAside;
};

void PrintTo(const SetAsideCase& c, std::ostream* os) { *os << c.rule; }

class SetAsideRule : public SafetyActions, public ::testing::WithParamInterface<SetAsideCase> {};

TEST_P(SetAsideRule, HoldsOnlyForTheStoredItemItself) {
    setAside({{"Library/Caches/com.example.app", Destination::quarantine}});
    LogRecord record = recordOf("Library/Caches/com.example.app");
    GetParam().change(record);
    // The rule is asked twice, directly and through the Model's list of stored items, and both
    // have to give the same answer.
    EXPECT_EQ(isSetAside(record), GetParam().setAside);
    // The Model would otherwise check the record as setAside() left it, not the one the case has
    // changed.
    m_model.setHistory({record});
    test::waitFor(m_model.recheckStored());
    ASSERT_TRUE(m_model.stored());
    EXPECT_EQ(m_model.stored()->size(), GetParam().setAside ? 1u : 0u);
}

// Each case starts from the same freshly quarantined folder, and all but the first change
// something about it. The cases around the remains come in pairs: the note of a purge without the
// other name still holds, the other name without the note does not.
INSTANTIATE_TEST_SUITE_P(
    Rules, SetAsideRule,
    ::testing::Values(
        SetAsideCase{"asStored", [](LogRecord&) {}, true},
        SetAsideCase{"replacedByAnotherFile", [](LogRecord& r) { replaceStored(r); }, false},
        SetAsideCase{"movedOutByHand", [](LogRecord& r) { fs::rename(*r.storedPath, *r.storedPath + "-moved"); },
                     false},
        SetAsideCase{"replacedByALink",
                     [](LogRecord& r) {
                         // The link leads to the very item that was stored, so following it would
                         // find the right identity. The answer is no because the link itself is
                         // what lies at the stored path.
                         fs::rename(*r.storedPath, *r.storedPath + "-moved");
                         fs::create_directory_symlink(*r.storedPath + "-moved", *r.storedPath);
                     },
                     false},
        // What a newcomer given the stored entry's freed inode looks like: born after the record.
        SetAsideCase{"bornOtherwiseThanRecorded", [](LogRecord& r) { *r.born += std::chrono::nanoseconds(1); }, false},
        SetAsideCase{"anOlderRecordWithoutBirthBeforeIt",
                     [](LogRecord& r) {
                         // With no birth recorded, the record's date is what is left to compare.
                         // Set back 24 hours, it lies before the folder was made, so the folder
                         // looks like a newcomer.
                         r.born.reset();
                         r.date -= std::chrono::hours(24);
                     },
                     false},
        SetAsideCase{"notFinished", [](LogRecord& r) { r.phase = Phase::restored; }, false},
        // The note that a purge began is written before any item is reached.
        SetAsideCase{"purgeNotedButNotReached", [](LogRecord& r) { r.message = "Trvalé mazání zahájeno"; }, true},
        SetAsideCase{"leftUnderItsRemainsName",
                     [](LogRecord& r) {
                         r.message = "Trvalé mazání zahájeno";
                         // The remains stay in the same folder under a name made from the record's
                         // identifier, which is how they are found without a stored path of their
                         // own.
                         fs::rename(*r.storedPath, parentPath(*r.storedPath) + "/" + purgeRemainsName(r.id));
                     },
                     true},
        // The Trash gives a freed name to the next item of that name.
        SetAsideCase{"remainsBesideANewcomerUnderTheStoredName",
                     [](LogRecord& r) {
                         r.message = "Trvalé mazání zahájeno";
                         fs::rename(*r.storedPath, parentPath(*r.storedPath) + "/" + purgeRemainsName(r.id));
                         // The name is free only after the rename above. The new folder is not the
                         // recorded item, so the answer has to come from the remains beside it.
                         fs::create_directory(*r.storedPath);
                     },
                     true},
        SetAsideCase{"underTheRemainsNameWithNoPurgeNoted",
                     [](LogRecord& r) {
                         // The same rename as before but with no note in the record: the name
                         // alone does not make it the remains of a purge.
                         fs::rename(*r.storedPath, parentPath(*r.storedPath) + "/" + purgeRemainsName(r.id));
                     },
                     false},
        SetAsideCase{"noStoredPath", [](LogRecord& r) { r.storedPath.reset(); }, false}),
    [](const auto& info) { return std::string(info.param.rule); });

// The never-delete list: the file's bytes and the engine built after a change.
class NeverDeleteList : public SafetyActions {
protected:
    std::string listPath() const { return m_fixture->dataDir() + "/exclusions.json"; }
};

TEST_F(NeverDeleteList, AddAndRemoveRoundTripTheFileAndTheEngineFollows) {
    const std::string kept = m_fixture->path("Downloads/film.crdownload");
    // Saved through the same class the app uses, so the layout of the file is its own and the
    // comparison byte for byte at the end is fair.
    Exclusions(m_fixture->dataDir()).save({kept, m_fixture->path("Library/Logs")});
    const std::string before = test::readWholeFile(listPath());
    const std::string added = m_fixture->path("Library/Caches/com.example.app");

    test::waitFor(m_model.addExclusion(added));

    EXPECT_NE(test::readWholeFile(listPath()), before);
    EXPECT_EQ(Exclusions(m_fixture->dataDir()).load().size(), 3u);
    ASSERT_NE(m_model.core(), nullptr);
    EXPECT_EQ(m_model.exclusions().size(), 3u) << "the new engine read the list again";
    // Asks for a file two levels below the excluded folder. The exclusion covers what lies inside,
    // and the refusal names the folder on the list, not the file that was asked for.
    const CleanupPlan plan = m_model.core()->prepare({{added + "/sub/more.bin", "Test", Destination::quarantine, {}}});
    ASSERT_EQ(plan.refused.size(), 1u);
    EXPECT_EQ(plan.refused[0].refusal, Refusal::excluded(added));

    test::waitFor(m_model.removeExclusion(added));

    EXPECT_EQ(test::readWholeFile(listPath()), before) << "byte for byte";
    EXPECT_EQ(m_model.exclusions().size(), 2u);
    // The engine has followed the removal as well: the folder it refused a moment ago is accepted.
    EXPECT_TRUE(m_model.core()->prepare({{added, "Test", Destination::quarantine, {}}}).refused.empty());
}

TEST_F(NeverDeleteList, AChangeRescansSoTheFindingLeavesTheSelectionAndTheTrashStillEmpties) {
    const std::string cache = m_fixture->write("Library/Caches/org.other.tool/cache.db", "cache");
    // The scan reports the folder and not the file in it, so the finding is the file's parent.
    const std::string finding = fs::path(cache).parent_path().string();
    const std::string trashed = m_fixture->write(".Trash/stary.zip", "zip");
    test::waitFor(m_model.scan());
    // The scan has selected the finding by itself; this is what the exclusion later has to undo.
    ASSERT_TRUE(m_model.selected().contains(finding));
    const std::int64_t before = m_model.reclaimable();

    test::waitFor(m_model.addExclusion(finding));

    EXPECT_FALSE(std::ranges::any_of(m_model.findings(), [&](const Finding& f) { return f.path == finding; }))
        << "the finding is gone from the list";
    EXPECT_FALSE(m_model.selected().contains(finding)) << "and from the selection";
    // The excluded folder's size no longer counts, so the sum has to drop.
    EXPECT_LT(m_model.reclaimable(), before);
    test::waitFor(m_model.prepareClean());
    ASSERT_TRUE(m_model.plan().has_value());
    EXPECT_TRUE(m_model.plan()->refused.empty()) << "the guard has nothing to refuse";

    ASSERT_TRUE(m_model.trash().has_value());
    test::waitFor(m_model.emptyTrash(*m_model.trash()));
    EXPECT_EQ(m_model.error(), std::nullopt) << "the Trash plan belongs to the engine that empties it";
    EXPECT_FALSE(fs::exists(trashed));
    // Emptying the Trash removed the old archive and left the excluded cache in its place.
    EXPECT_TRUE(fs::exists(cache));

    test::waitFor(m_model.removeExclusion(finding));
    EXPECT_TRUE(std::ranges::any_of(m_model.findings(), [&](const Finding& f) { return f.path == finding; }))
        << "taken off the list, it is found again";
}

TEST_F(NeverDeleteList, AddingAPathTwiceKeepsOneCopy) {
    // The name has accented letters and a space, so this also shows that such text comes back from
    // the file unchanged.
    const std::string path = m_fixture->path("Downloads/Čeština ž.zip");
    test::waitFor(m_model.addExclusion(path));
    const std::string once = test::readWholeFile(listPath());
    test::waitFor(m_model.addExclusion(path));
    EXPECT_EQ(test::readWholeFile(listPath()), once);
    EXPECT_EQ(m_model.exclusions(), std::vector<std::string>{path});
}

TEST_F(NeverDeleteList, RemovalComparesTheTextExactly) {
    const std::string path = m_fixture->path("Downloads");
    Exclusions(m_fixture->dataDir()).save({path});
    // With a slash at the end the path means the same folder but is another text, so nothing
    // matches and the entry stays.
    test::waitFor(m_model.removeExclusion(path + "/"));
    EXPECT_EQ(Exclusions(m_fixture->dataDir()).load(), std::vector<std::string>{path});
}

TEST_F(NeverDeleteList, AnUnreadableListIsReportedWithoutPrefixAndNothingIsRebuilt) {
    m_fixture->write("Library/Application Support/Velmora/exclusions.json", R"({"paths":[]})");
    // Put there to see whether the failing change wipes it.
    m_model.setMessage(QStringLiteral("Hotovo: 1 položek."));

    test::waitFor(m_model.addExclusion(m_fixture->path("Downloads")));
    ASSERT_TRUE(m_model.error());
    EXPECT_FALSE(m_model.error()->startsWith(QStringLiteral("Smazat"))) << m_model.error()->toStdString();
    EXPECT_EQ(m_model.message(), QStringLiteral("Hotovo: 1 položek.")) << "the banners are not cleared first";
    // No engine has been built in this test, as setAside() was not called, so a null here means
    // that the failed change built none either.
    EXPECT_EQ(m_model.core(), nullptr);

    // Cleared so that the error found after the removal must come from the removal.
    m_model.setError(std::nullopt);
    test::waitFor(m_model.removeExclusion(m_fixture->path("Downloads")));
    EXPECT_TRUE(m_model.error());
    EXPECT_EQ(test::readWholeFile(listPath()), R"({"paths":[]})") << "the broken file is left as it was";
    EXPECT_EQ(m_model.core(), nullptr);
}

} // namespace
} // namespace velmora
