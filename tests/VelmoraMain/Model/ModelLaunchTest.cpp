// The launch sequence on the self-test sandbox and on a throw-away home:
// the engine is built, interrupted operations settled, expired quarantine
// purged with its message, the history read, and the helper asked to purge
// its own quarantine only when it is on.
#include "Model/Model.h"
#include "Platform/FileInfo.h"
#include "Safety/JournalTexts.h"
#include "Support/OrdinaryUser.h"
#include "Support/ThrowawayTree.h"
#include "VelmoraMain/Doubles/TestFacilities.h"
#include "VelmoraMain/Doubles/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Prepares a disk, runs Model::start() on it and checks what the launch leaves behind: message,
// error, history, engine and helper state. The sandbox tests lay down their journal entries and
// the list of exclusions in the fixture's data folder before start(), since that is where the
// Model finds them. The tests without a sandbox give the Model a temporary home instead, so that
// the helper's state decides whether it is called. The last two tests skip start() and call single
// steps of the Model directly. In each test the doubles are created before the Model and outlive
// it.
class LaunchInSandbox : public ::testing::Test {
protected:
    std::shared_ptr<Fixture> m_fixture = std::make_shared<Fixture>();
    test::TestFacilities m_doubles;

    // Asks for the quarantine, because that is the place whose items the launch purges by age.
    CleanupRequest request(const std::string& relative) {
        return CleanupRequest{m_fixture->path(relative), "Test", Destination::quarantine, std::nullopt};
    }
};

TEST_F(LaunchInSandbox, PurgesAnItemQuarantinedLongerThanThirtyDaysAndSaysSo) {
    auto earlier = m_fixture->core(Mode::live);
    const CleanupPlan plan = earlier->prepare({request("Library/Caches/com.example.app")});
    // A refused request would leave the plan empty and the launch with nothing to purge, so the
    // count is settled before going on.
    ASSERT_EQ(plan.items.size(), 1u);
    ASSERT_EQ(earlier->execute(plan, false).size(), 1u);

    // The app starts 31 days later: an item set aside "31 days ago" by a
    // clock set back would be younger than its record, so not the one stored.
    ModelFacilities later = m_doubles.facilities();
    // 31 days are 744 hours, a day past the limit of 720, so the moment of start() plays no part
    // in the result.
    later.clock = [] { return systemNow() + 31 * 24h; };
    Model model(m_fixture, later);
    test::waitFor(model.start());

    EXPECT_EQ(model.message(), QStringLiteral("Z karantény odstraněno po 30 dnech: 1"));
    EXPECT_EQ(model.error(), std::nullopt);
    ASSERT_EQ(model.history().size(), 1u);
    // The purge does not drop the operation from the history: it stays one entry, whose phase has
    // moved on to purged.
    EXPECT_EQ(model.history()[0].phase, Phase::purged);
    EXPECT_NE(model.core(), nullptr);
}

TEST_F(LaunchInSandbox, NothingExpiredGivesNoMessageAndTheHelperIsLeftAlone) {
    auto earlier = m_fixture->core(Mode::live);
    // Quarantined a moment ago by the same clock the Model uses, so it is far from thirty days
    // old.
    ASSERT_EQ(earlier->execute(earlier->prepare({request("Downloads/instalace.dmg")}), false).size(), 1u);

    Model model(m_fixture, m_doubles.facilities());
    // Set to off so that the "on" expected below cannot have come from the registry.
    m_doubles.registry->state = HelperState::off;
    test::waitFor(model.start());

    EXPECT_EQ(model.message(), std::nullopt) << "no message with the number 0";
    EXPECT_EQ(model.error(), std::nullopt);
    ASSERT_EQ(model.history().size(), 1u);
    EXPECT_EQ(model.history()[0].phase, Phase::done);
    EXPECT_EQ(model.helper(), HelperState::on) << "the sandbox's helper counts as on";
    EXPECT_TRUE(m_doubles.system->calls.empty()) << "the sandbox never reaches the real helper";
}

// Builds the journal entry of a move that was announced and went no further: the phase is intent,
// no stored path is set, and the identity is that of the file as it lies there now. The file has
// to exist, because value() throws when there is no information about it.
LogRecord interruptedMove(const std::string& path) {
    LogRecord record;
    record.id = Uuid::random();
    record.date = systemNow();
    record.phase = Phase::intent;
    record.originalPath = path;
    record.identity = fileInfo(path).value().identity;
    record.reason = "Test";
    return record;
}

TEST_F(LaunchInSandbox, SettlesAnOperationThatACrashLeftAtItsIntent) {
    const LogRecord intent = interruptedMove(m_fixture->path("Downloads/instalace.dmg"));
    // A temporary log writes the entry and is gone at the end of the statement, before the Model
    // opens the same journal.
    OperationLog(m_fixture->dataDir() + "/operations.jsonl").append(intent);

    Model model(m_fixture, m_doubles.facilities());
    test::waitFor(model.start());

    ASSERT_EQ(model.history().size(), 1u);
    // The same identifier shows that the interrupted operation itself was settled, not a new one
    // recorded beside it. As the file still lies at its original place, the verdict is that it was
    // not moved.
    EXPECT_EQ(model.history()[0].id, intent.id);
    EXPECT_EQ(model.history()[0].phase, Phase::failed);
    EXPECT_EQ(model.history()[0].message, std::string(journal::kNotMoved));
}

TEST_F(LaunchInSandbox, ADamagedNeverDeleteListIsNamedAndStopsTheLaunchBeforeAnythingIsSettled) {
    const LogRecord intent = interruptedMove(m_fixture->path("Downloads/instalace.dmg"));
    // Kept as a variable, unlike in the test above, because the journal is read again after the
    // launch to see that nothing was added.
    OperationLog journal(m_fixture->dataDir() + "/operations.jsonl");
    journal.append(intent);
    // This is valid JSON, but an object where an array of paths is wanted, so the error speaks of
    // a missing list and not of a file cut off.
    m_fixture->write("Library/Application Support/Velmora/exclusions.json", R"({"paths":["/a"]})");

    Model model(m_fixture, m_doubles.facilities());
    test::waitFor(model.start());

    const std::string list = m_fixture->dataDir() + "/exclusions.json";
    EXPECT_EQ(model.error(), QStringLiteral("Start: Soubor %1 je poškozený: není v něm seznam cest. "
                                            "Ve Výjimkách ho můžeš odložit a začít nový seznam.")
                                 .arg(QString::fromStdString(list)))
        << "the file and what is wrong with it, and where the user can act";
    EXPECT_EQ(model.core(), nullptr);
    EXPECT_EQ(model.message(), std::nullopt);
    ASSERT_EQ(journal.records().size(), 1u) << "nothing reconciled";
    // The journal holds an entry, yet the history is empty: the launch stopped before it came to
    // reading it.
    EXPECT_TRUE(model.history().empty());
}

// A list that cannot be read, cut off or denied to its reader, stops the
// launch named on the banner, with the page where the user can act; set
// aside, the launch goes on from its first step and the file keeps its bytes.
struct ListFault {
    // Becomes the end of the test's name, where GoogleTest takes just letters, digits and
    // underscores.
    const char* rule;
    const char* bytes;
    // Applied after the bytes are written, so a mode without any rights does not hinder the
    // writing.
    fs::perms mode;
    const char* damage;  // %1 is the list's path
};

// GoogleTest finds this by the argument's type and prints the case's name in a failure; without it
// the struct would be shown as raw bytes.
void PrintTo(const ListFault& c, std::ostream* os) { *os << c.rule; }

// The sandbox and the doubles are inherited, so each case starts from a sandbox of its own.
class ListThatCannotBeRead : public LaunchInSandbox, public ::testing::WithParamInterface<ListFault> {};

TEST_P(ListThatCannotBeRead, IsNamedAndSettingItAsideLetsTheLaunchGoOn) {
    if (!test::asOrdinaryUser()) return;  // as root, a file of mode 000 is read all the same
    const ListFault& fault = GetParam();
    const LogRecord intent = interruptedMove(m_fixture->path("Downloads/instalace.dmg"));
    OperationLog(m_fixture->dataDir() + "/operations.jsonl").append(intent);
    const std::string list = m_fixture->write("Library/Application Support/Velmora/exclusions.json", fault.bytes);
    fs::permissions(list, fault.mode);
    // Taken before the list is set aside, to tell a moved file from a copy of it. It needs no
    // right to read the contents, so it works for the unreadable case too.
    const FileIdentity before = fileInfo(list).value().identity;
    Model model(m_fixture, m_doubles.facilities());
    test::waitFor(model.start());
    // The path is filled in first and the finished sentence is then put into the banner's text, so
    // the banner is the damage with "Start: " before it and the advice after it.
    const QString damage = QString::fromUtf8(fault.damage).arg(QString::fromStdString(list));
    EXPECT_EQ(model.exclusionsDamage(), damage);
    EXPECT_EQ(model.error(), QStringLiteral("Start: %1 Ve Výjimkách ho můžeš odložit a začít nový seznam.").arg(damage));
    EXPECT_EQ(model.core(), nullptr);

    test::waitFor(model.setAsideExclusions());

    EXPECT_EQ(model.exclusionsDamage(), std::nullopt);
    EXPECT_EQ(model.error(), std::nullopt);
    EXPECT_NE(model.core(), nullptr);
    ASSERT_EQ(model.history().size(), 1u) << "the history is read";
    EXPECT_EQ(model.history()[0].phase, Phase::failed) << "the interrupted operation is settled";
    EXPECT_FALSE(fs::exists(list));
    std::vector<std::string> kept;
    // The end of the new name is left open here, so the file is searched for by its beginning. The
    // dot after "json" keeps the list itself from matching.
    for (const auto& entry : fs::directory_iterator(m_fixture->dataDir()))
        if (entry.path().filename().string().starts_with("exclusions.json.")) kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(fileInfo(kept[0]).value().identity, before) << "the file itself, moved";
    // The file was moved with its mode, so in the unreadable case the right to read has to be
    // added before its bytes can be compared.
    fs::permissions(kept[0], fs::perms::owner_read, fs::perm_options::add);
    EXPECT_EQ(test::readWholeFile(kept[0]), fault.bytes);
}

// The first list breaks off inside its array and its owner may read it; the second is whole and
// has no rights at all. Each case therefore has one fault, and the message has to name that one.
INSTANTIATE_TEST_SUITE_P(
    Faults, ListThatCannotBeRead,
    ::testing::Values(ListFault{"cutOff", "[\"/a\",", fs::perms::owner_read | fs::perms::owner_write,
                                "Soubor %1 je poškozený: končí uprostřed, chybí mu konec."},
                      ListFault{"unreadable", "[\"/a\"]", fs::perms::none, "Čtení %1: přístup odepřen."}),
    [](const auto& info) { return std::string(info.param.rule); });

TEST_F(LaunchInSandbox, AListMendedByHandBeforeItIsSetAsideStaysInPlace) {
    const std::string list = m_fixture->write("Library/Application Support/Velmora/exclusions.json", "[\"/a\",");
    Model model(m_fixture, m_doubles.facilities());
    test::waitFor(model.start());
    ASSERT_TRUE(model.exclusionsDamage());
    // The list becomes valid between the failed launch and the user's action, so the file has to
    // be looked at again: acting on the damage remembered from the launch would put a good list
    // away.
    m_fixture->write("Library/Application Support/Velmora/exclusions.json", "[\"/a\"]");

    test::waitFor(model.setAsideExclusions());

    EXPECT_EQ(model.exclusionsDamage(), std::nullopt);
    EXPECT_EQ(model.exclusions(), std::vector<std::string>{"/a"});
    EXPECT_EQ(test::readWholeFile(list), "[\"/a\"]");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_fixture->dataDir()), fs::directory_iterator()), 3)
        << "the list, the journal and the quarantine: nothing set aside";
    EXPECT_NE(model.core(), nullptr);
}

// Without a sandbox, on a throw-away home: the helper's own purge by its state.
struct HelperCase {
    const char* rule;
    HelperState state;
    // Whether the launch is expected to call the helper's purge.
    bool asked;
};

void PrintTo(const HelperCase& c, std::ostream* os) { *os << c.rule; }

class LaunchAtHome : public test::ThrowawayTree, public ::testing::WithParamInterface<HelperCase> {};

TEST_P(LaunchAtHome, AsksTheHelperToPurgeOnlyWhenItIsOnAndIgnoresItsAnswer) {
    fs::create_directories(m_root / "home");
    test::TestFacilities doubles;
    doubles.registry->state = GetParam().state;
    // The answer is a failure in each case, but just the "on" case gets to hear it; there it must
    // change neither the error nor the message.
    doubles.system->answer = std::unexpected(ServiceError{QStringLiteral("Pomocník neodpovídá: x"), true});
    Model model(nullptr, doubles.facilities(path("home")));

    test::waitFor(model.start());

    EXPECT_EQ(model.helper(), GetParam().state);
    EXPECT_EQ(doubles.system->calls, GetParam().asked ? std::vector<std::string>{"purgeExpired"}
                                                      : std::vector<std::string>{});
    EXPECT_EQ(model.error(), std::nullopt) << "the helper's failure is reported nowhere";
    EXPECT_EQ(model.message(), std::nullopt);
    // The home was created empty, so the quarantine folder is the launch's own work.
    EXPECT_TRUE(fs::is_directory(m_root / "home/Library/Application Support/Velmora/Quarantine"));
}

INSTANTIATE_TEST_SUITE_P(States, LaunchAtHome,
                         ::testing::Values(HelperCase{"on", HelperState::on, true},
                                           HelperCase{"off", HelperState::off, false},
                                           HelperCase{"needsApproval", HelperState::needsApproval, false},
                                           HelperCase{"missing", HelperState::missing, false}),
                         [](const auto& info) { return std::string(info.param.rule); });

TEST(MakeCore, EveryBuildIsANewEngineWithTheListReadAgain) {
    auto fixture = std::make_shared<Fixture>();
    test::TestFacilities doubles;
    Model model(fixture, doubles.facilities());
    // Held until the end of the test: were the first engine freed, the second could be given its
    // address and the comparison would prove nothing.
    const auto first = model.makeCore();
    fixture->write("Library/Application Support/Velmora/exclusions.json", R"(["/a"])");
    const auto second = model.makeCore();
    EXPECT_NE(first, second);
    EXPECT_EQ(model.core(), second);
    EXPECT_EQ(model.exclusions(), std::vector<std::string>{"/a"});

    // An array this time, but its element is a number and not a path, so reading it throws.
    fixture->write("Library/Application Support/Velmora/exclusions.json", "[1]");
    EXPECT_ANY_THROW((void)model.makeCore());
    EXPECT_EQ(model.core(), second) << "a failed build keeps the engine in use";
}

TEST(RunningApplications, AreTheIdentifiersOfThoseThatHaveOne) {
    test::TestFacilities doubles;
    // Two of the three share an identifier and one has none, so the result is a set with the
    // single entry "com.a".
    doubles.workspace->running = {RunningApplication{1, "A", "/A.app", "/A.app/Contents/MacOS/A", "com.a", 0},
                                  RunningApplication{2, "B", "/B.app", "/B.app/Contents/MacOS/B", std::nullopt, 0},
                                  RunningApplication{3, "A2", "/A2.app", "/A2.app/Contents/MacOS/A", "com.a", 0}};
    Model model(std::make_shared<Fixture>(), doubles.facilities());
    model.refreshRunning();
    EXPECT_EQ(model.running(), (Model::Paths{"com.a"}));
}

} // namespace
} // namespace velmora
