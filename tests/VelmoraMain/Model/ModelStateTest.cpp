// The model's state: initial values, the notify rule of every kind of
// member, the values derived from it, and its cancel flags.
#include "Apps/SystemDock.h"
#include "Model/Model.h"
#include "Support/ThrowawayTree.h"
#include "VelmoraMain/Doubles/TestFacilities.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace velmora {
namespace {

// The model here has no fixture and takes its home from the throwaway tree, so files written under
// "home/" are what it sees as the user's own.
class ModelState : public test::ThrowawayTree {
protected:
    // Built on first use, so a test can still change m_doubles beforehand; a change made after the
    // first call comes too late for the constructor.
    Model& model() {
        if (!m_model) m_model = std::make_unique<Model>(nullptr, m_doubles.facilities(path("home")));
        return *m_model;
    }

    test::TestFacilities m_doubles;
    std::unique_ptr<Model> m_model;
};

TEST_F(ModelState, StartsFromItsInitialValues) {
    Model& m = model();
    EXPECT_TRUE(m.hasFDA());
    EXPECT_EQ(m.section(), Section::smart);
    EXPECT_EQ(m.helper(), HelperState::off);
    EXPECT_EQ(m.dupMinBytes(), 1'000'000);
    // With no fixture the model brings the real Dock; with a fixture it has none, as a later test
    // checks.
    EXPECT_NE(dynamic_cast<SystemDock*>(m.dock().get()), nullptr);
    EXPECT_EQ(m.core(), nullptr);
    EXPECT_EQ(m.fixture(), nullptr);
    EXPECT_EQ(m.home(), path("home"));
    EXPECT_TRUE(m.findings().empty() && m.selected().empty() && m.history().empty() && m.exclusions().empty());
    EXPECT_FALSE(m.busy() || m.scanned() || m.confirmPlan() || m.confirmSystem() || m.storageBusy());
    EXPECT_FALSE(m.plan() || m.trash() || m.storage() || m.duplicates() || m.message() || m.error());
    EXPECT_EQ(m.cpu(), 0);
    EXPECT_EQ(m.storageCancel(), nullptr);
    EXPECT_EQ(m.dupCancel(), nullptr);
}

TEST_F(ModelState, WithoutFullDiskAccessTheProbeSaysSo) {
    // Set before model() is first called, because that call is what builds the model.
    m_doubles.fullDiskAccess = false;
    EXPECT_FALSE(model().hasFDA());
}

TEST_F(ModelState, WithAFixtureWorksInTheSandboxWithoutTheDock) {
    auto fixture = std::make_shared<Fixture>();
    Model m(fixture, m_doubles.facilities());
    EXPECT_EQ(m.home(), fixture->home());
    EXPECT_EQ(m.dock(), nullptr);
    // Vectors compare in order, so home must come first and the applications folder second.
    EXPECT_EQ(m.storageRoots(), (std::vector<std::string>{fixture->home(), fixture->applications()}));
}

TEST_F(ModelState, StorageRootsAreHomeThenApplications) {
    EXPECT_EQ(model().storageRoots(), (std::vector<std::string>{path("home"), "/Applications"}));
}

TEST_F(ModelState, PathGuardCarriesTheCurrentNeverDeleteList) {
    write("home/Library/Caches/keep.bin");
    const std::string kept = path("home/Library/Caches/keep.bin");
    EXPECT_TRUE(model().pathGuard().check(kept)) << "nothing excluded yet";
    model().setExclusions({kept});
    // The guard is asked for again after the list changed; a result taken before would say nothing
    // about the new exclusion.
    const auto refused = model().pathGuard().check(kept);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), Refusal::Kind::excluded);
}

// The two models are asked alternately, and twice, so that a guard remembered from one model and
// handed to the other would show up in the second round at the latest.
TEST_F(ModelState, EachModelsGuardIsOverItsOwnHomeAndList) {
    write("home/Library/Caches/keep.bin");
    write("other/Library/Caches/keep.bin");
    const std::string kept = path("home/Library/Caches/keep.bin");
    Model other(nullptr, m_doubles.facilities(path("other")));
    other.setExclusions({path("other/Library/Caches/keep.bin")});
    // Asked in turn, each answers over its own home and never-delete list.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(model().pathGuard().home(), path("home"));
        EXPECT_EQ(other.pathGuard().home(), path("other"));
        EXPECT_TRUE(model().pathGuard().check(kept));
        EXPECT_FALSE(other.pathGuard().check(path("other/Library/Caches/keep.bin")));
    }
}

// Fills in the size alone, since the sums under test depend on nothing else in a finding.
Finding finding(std::int64_t bytes) {
    Finding result;
    result.measurement.bytes = bytes;
    return result;
}

// Sums stop at the largest 64-bit value instead of wrapping to a negative one. Two findings of
// kMax - 1 bytes already pass the limit, so the total is kMax and the further 5 bytes leave it
// there; likewise kMax and 7 bytes of orphans give kMax.
TEST_F(ModelState, DerivedCountsAndSumsSaturateInsteadOfOverflowing) {
    Model& m = model();
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    m.setFindings({finding(10), finding(32)});
    EXPECT_EQ(m.reclaimable(), 42);
    m.setFindings({finding(kMax - 1), finding(kMax - 1), finding(5)});
    EXPECT_EQ(m.reclaimable(), kMax);

    m.setOrphans({Orphan{"com.a", {RelatedFile{"/a", "", false, kMax}}}, Orphan{"com.b", {RelatedFile{"/b", "", false, 7}}}});
    EXPECT_EQ(m.orphanBytes(), kMax);

    StartupItem broken;
    broken.path = "/x.plist";
    broken.programMissing = true;
    StartupItem fine;
    fine.path = "/y.plist";
    // The broken item appears twice with the same path and counts twice, so the count goes by
    // entries and not by distinct paths.
    m.setStartup({broken, fine, broken});
    EXPECT_EQ(m.brokenStartup(), 2);

    AppUpdate newer;
    newer.status = AppUpdate::Status::available("2.0");
    AppUpdate unknown;
    unknown.status = AppUpdate::Status::unknown("Nevím.");
    // Of the four, the two with an available version count; the unknown and the default status do
    // not.
    m.setUpdates({newer, unknown, AppUpdate{}, newer});
    EXPECT_EQ(m.availableUpdates(), 2);
}

// ---- the notify rule: a second assignment of an equal value ----

struct NotifyCase {
    // Doubles as the test's name, so it must be unique and made of letters, digits or underscores.
    const char* rule;
    // The field that the change signal has to carry.
    Model::Field field;
    std::function<void(Model&)> assign;  // a value that differs from the initial one
    // True where an equal value cannot be recognised, so that a second assignment signals again.
    bool notifiesAgain;
};

// GoogleTest finds this by argument-dependent lookup and prints the rule when a case fails,
// instead of the raw bytes of the struct.
void PrintTo(const NotifyCase& c, std::ostream* os) { *os << c.rule; }

class NotifyRules : public ::testing::TestWithParam<NotifyCase> {};

// Assigns the same value twice to a fresh model. The first must signal once with the right field;
// the second brings the count to 2 where notifiesAgain is set and leaves it at 1 otherwise.
TEST_P(NotifyRules, AnEqualValueNotifiesOnlyWhereTheTypeHasNoEquality) {
    const NotifyCase& c = GetParam();
    test::TestFacilities doubles;
    Model m(nullptr, doubles.facilities("/nonexistent/velmora-home"));
    QSignalSpy spy(&m, &Model::changed);
    c.assign(m);
    ASSERT_EQ(spy.count(), 1) << "a new value always notifies";
    EXPECT_EQ(spy.at(0).at(0).value<Model::Field>(), c.field);
    c.assign(m);
    EXPECT_EQ(spy.count(), c.notifiesAgain ? 2 : 1) << c.rule;
}

// Two calls with the same path must give records that compare equal, as the journalRecords case
// assigns one twice and expects a single signal.
LogRecord record(const char* path) {
    LogRecord r;
    r.originalPath = path;
    r.phase = Phase::done;
    return r;
}

// One shared flag, so both assignments pass the very same pointer, and the model is still expected
// to signal twice.
const auto kFlag = CancelFlag::make();
const ProcessRunner kRunner = [](const std::string&, const std::vector<std::string>&) { return RunResult{}; };

INSTANTIATE_TEST_SUITE_P(
    EveryKind, NotifyRules,
    ::testing::Values(
        NotifyCase{"boolean", Model::Field::busy, [](Model& m) { m.setBusy(true); }, false},
        NotifyCase{"section", Model::Field::section, [](Model& m) { m.setSection(Section::storage); }, false},
        NotifyCase{"absentSection", Model::Field::section, [](Model& m) { m.setSection(std::nullopt); }, false},
        NotifyCase{"setComparedAsSet", Model::Field::selected,
                   [](Model& m) { m.setSelected({"/b", "/a", "/b"}); }, false},
        NotifyCase{"stringList", Model::Field::exclusions, [](Model& m) { m.setExclusions({"/x", "/y"}); }, false},
        NotifyCase{"journalRecords", Model::Field::history, [](Model& m) { m.setHistory({record("/a")}); }, false},
        NotifyCase{"optionalText", Model::Field::message, [](Model& m) { m.setMessage(QStringLiteral("Hotovo")); },
                   false},
        NotifyCase{"loadOutcome", Model::Field::appsLoad, [](Model& m) { m.setAppsLoad({.read = true, .failure = std::nullopt}); },
                   false},
        NotifyCase{"helperState", Model::Field::helper, [](Model& m) { m.setHelper(HelperState::on); }, false},
        NotifyCase{"number", Model::Field::dupMinBytes, [](Model& m) { m.setDupMinBytes(5); }, false},
        NotifyCase{"cpuNumber", Model::Field::cpu, [](Model& m) { m.setCpu(0.25); }, false},
        NotifyCase{"cpuNaNIsAlwaysAChange", Model::Field::cpu, [](Model& m) { m.setCpu(std::nan("")); }, true},
        NotifyCase{"duplicateReport", Model::Field::duplicates, [](Model& m) { m.setDuplicates(DuplicateReport{}); },
                   false},
        NotifyCase{"date", Model::Field::updatesChecked,
                   [](Model& m) { m.setUpdatesChecked(Date{std::chrono::seconds(1)}); }, false},
        NotifyCase{"findings", Model::Field::findings, [](Model& m) { m.setFindings({}); }, true},
        NotifyCase{"runningApps", Model::Field::apps, [](Model& m) { m.setApps({RunningApp{1, "A", 2, "/a"}}); },
                   true},
        NotifyCase{"plan", Model::Field::plan, [](Model& m) { m.setPlan(std::nullopt); }, true},
        NotifyCase{"storageMap", Model::Field::storage, [](Model& m) { m.setStorage(StorageMap{}); }, true},
        NotifyCase{"cancelFlag", Model::Field::storageCancel, [](Model& m) { m.setStorageCancel(kFlag); }, true},
        NotifyCase{"progress", Model::Field::dupProgress, [](Model& m) { m.setDupProgress(std::pair{1, 2}); }, true},
        NotifyCase{"functionValue", Model::Field::runner, [](Model& m) { m.setRunner(kRunner); }, true},
        NotifyCase{"engine", Model::Field::core, [](Model& m) { m.setCore(nullptr); }, true}),
    [](const ::testing::TestParamInfo<NotifyCase>& info) { return std::string(info.param.rule); });

TEST_F(ModelState, InPlaceEditsAlwaysNotify) {
    // Calling model() here builds it before the spy is attached, so construction adds nothing to
    // the count.
    QSignalSpy spy(&model(), &Model::changed);
    // The edit does nothing and must still signal: the model cannot tell whether an editor changed
    // the value it was lent.
    model().editStorage([](std::optional<StorageMap>&) {});
    model().editDuplicates([](std::optional<DuplicateReport>& report) { report = DuplicateReport{}; });
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).value<Model::Field>(), Model::Field::storage);
    EXPECT_EQ(spy.at(1).at(0).value<Model::Field>(), Model::Field::duplicates);
    EXPECT_TRUE(model().duplicates());
}

TEST_F(ModelState, ChangesOffTheMainThreadStopTheProgram) {
    // The threadsafe style runs the test binary anew for the child process instead of merely
    // forking, which matters when other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Built on the test's thread, which makes the worker below a foreign thread to the model. The
    // program ends in the child process, and its error output must match the text given.
    Model& m = model();
    EXPECT_DEATH(
        {
            std::thread worker([&m] { m.setBusy(true); });
            worker.join();
        },
        "Model changed off its thread");
}

TEST(CancelFlags, OnceSetStaySetAndTheirCallbackSeesIt) {
    auto flag = CancelFlag::make();
    // Taken before the flag is set, to show that the callback reads the live state rather than a
    // value copied at this moment.
    const auto cancelled = flag->callback();
    EXPECT_FALSE(cancelled());
    // The thread's lambda holds its own reference to the flag, and join() guarantees the cancel
    // has happened before it is read.
    std::thread([flag] { flag->cancel(); }).join();
    EXPECT_TRUE(flag->isCancelled());
    EXPECT_TRUE(cancelled());
    // Cancelling a second time is allowed and must not switch the flag back.
    flag->cancel();
    EXPECT_TRUE(flag->isCancelled());
}

} // namespace
} // namespace velmora
