// The duplicate search and the storage scan through the model, on the
// sandbox's throw-away home: progress throttling, cancels that keep the
// previous result, the selection rules, and the plans that open the dialog.
#include "Model/Model.h"
#include "Safety/Exclusions.h"
#include "Scanners/DuplicateScanner.h"
#include "Scanners/StorageScanner.h"
#include "VelmoraMain/Doubles/TestFacilities.h"
#include "VelmoraMain/Doubles/WaitFor.h"

#include <QCryptographicHash>
#include <QProcess>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <tuple>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using Progress = Model::Progress;

// What du, not the scanner, says a tree takes on the disk.
std::int64_t duBytes(const std::string& path) {
    // -s prints one total, -x stays on one filesystem and -B1 counts allocated space in single
    // bytes, so the figure compares directly with a scanner total. The -- keeps a path that starts
    // with a dash from being read as an option.
    QProcess du;
    du.start(QStringLiteral("du"), {QStringLiteral("-sxB1"), QStringLiteral("--"), QString::fromStdString(path)});
    // -1 cannot equal a real total, so a du that is absent or fails makes the comparison fail
    // instead of passing by accident.
    if (!du.waitForFinished() || du.exitCode() != 0) return -1;
    // du prints the number, a tab and the path, so the part before the first tab is the size.
    return du.readAllStandardOutput().split('\t').front().toLongLong();
}

// A duplicate group as the test's own reading of the files gives it: the
// SHA-256 of the content, the size of one copy and every path holding it.
using ContentGroup = std::tuple<std::string, std::int64_t, std::set<std::string>>;

// Every regular file below `folder` read whole and grouped by its bytes,
// without the scanner: the groups two or more files share.
std::set<ContentGroup> groupsByContent(const std::string& folder) {
    // The whole content is the key, so files are grouped by their bytes alone; the hash is
    // computed later, just to label a group.
    std::map<std::string, std::set<std::string>> byContent;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // is_regular_file() follows links, so without the is_symlink() test a link to a file would
        // count as a second copy of it.
        if (entry.is_symlink() || !entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        byContent[std::string(std::istreambuf_iterator<char>(in), {})].insert(entry.path().string());
    }
    std::set<ContentGroup> groups;
    for (const auto& [content, paths] : byContent)
        if (paths.size() >= 2)
            groups.emplace(QCryptographicHash::hash(QByteArray::fromStdString(content), QCryptographicHash::Sha256)
                               .toHex()
                               .toStdString(),
                           static_cast<std::int64_t>(content.size()), paths);
    return groups;
}

// Brings a report into the same shape as groupsByContent(), so the two compare with ==. Sets drop
// the order of groups and files, so a test that cares about the order must look at the report
// itself.
std::set<ContentGroup> groupsOf(const DuplicateReport& report) {
    std::set<ContentGroup> groups;
    for (const DuplicateGroup& group : report.groups) {
        std::set<std::string> paths;
        for (const DuplicateFile& file : group.files) paths.insert(file.path);
        groups.emplace(group.hash, group.bytes, std::move(paths));
    }
    return groups;
}

// Base of the tests here: a fresh sandbox, test doubles and model for each test, with helpers that
// write files, run a search to its end and cancel an operation at its start.
class DiskModel : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse. The model takes the other two in
    // its constructor, so it has to be declared last.
    std::shared_ptr<Fixture> m_fixture = std::make_shared<Fixture>();
    test::TestFacilities m_doubles;
    Model m_model{m_fixture, m_doubles.facilities()};

    // `count` files of one length, each content different from the others.
    std::string sameLengthFiles(const std::string& folder, int count) {
        // Equal lengths leave the content as the one thing that tells these files apart, so a
        // search cannot settle them by size.
        for (int i = 0; i < count; ++i) m_fixture->write(folder + "/f" + std::to_string(i), fmt(i));
        return m_fixture->path(folder);
    }
    // Pads to six digits: 7 gives "000007" and 42 gives "000042". The number must have at most six
    // digits, because the subtraction is unsigned and would wrap.
    static std::string fmt(int i) {
        std::string text = std::to_string(i);
        return std::string(6 - text.size(), '0') + text;
    }
    // Two groups: a.txt ×3 and b.txt ×2, oldest copy first.
    std::string twoGroups() {
        // The contents are 10 bytes for a.txt and 20 for b.txt, so the two groups differ in length
        // as well as in bytes.
        for (const char* copy : {"Downloads/Dup/1/a.txt", "Downloads/Dup/2/a.txt", "Downloads/Dup/3/a.txt"})
            m_fixture->write(copy, "AAAAAAAAAA");
        for (const char* copy : {"Downloads/Dup/1/b.txt", "Downloads/Dup/2/b.txt"})
            m_fixture->write(copy, "BBBBBBBBBBBBBBBBBBBB");
        return m_fixture->path("Downloads/Dup");
    }
    // Folders and minimum size are set before the search starts. The minimum of 1 byte lets in the
    // tests' tiny files, which are 6 to 20 bytes long.
    void search(std::vector<std::string> folders) {
        m_model.setDupFolders(std::move(folders));
        m_model.setDupMinBytes(1);
        test::waitFor(m_model.findDuplicates());
    }
    // Presses cancel the moment the operation has made its flag, so the
    // walk sees it however fast it is.
    void cancelOnStart(Model::Field flag) {
        // The handler must disconnect itself, but its connection exists only once connect() has
        // returned. The shared pointer is captured first and filled afterwards, and it keeps the
        // handle alive after this function ends.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(&m_model, &Model::changed, [this, flag, connection](Model::Field field) {
            // The signal fires for other fields too; those leave the handler connected and
            // waiting.
            if (field != flag) return;
            // The flag is tested because a change can also be the flag being cleared, when there
            // is nothing to cancel.
            if (flag == Model::Field::dupCancel && m_model.dupCancel()) m_model.cancelDuplicates();
            if (flag == Model::Field::storageCancel && m_model.storageCancel()) m_model.cancelStorageScan();
            // One shot: the first change of the watched flag ends the connection, so the next
            // search or scan in the same test runs to its end unless cancelOnStart() is called
            // again.
            QObject::disconnect(*connection);
        });
    }
    // Finds a group by the file name of its first copy, which works because twoGroups() gives all
    // copies in a group the same name. The reference points into the model's report, so tests that
    // go on to change the model take a copy. Without a report, value() throws.
    const DuplicateGroup& groupOf(const std::string& name) {
        const auto& groups = m_model.duplicates().value().groups;
        const auto found = std::ranges::find_if(groups, [&](const DuplicateGroup& group) {
            return fs::path(group.files.front().path).filename() == name;
        });
        EXPECT_NE(found, groups.end()) << name;
        return *found;
    }
};

// One row of the table: how many files to search, the exact (done, total) pairs expected, and a
// rule name that serves as test name suffix and as printed value. The name must be letters and
// digits to be valid in a test name.
struct ThrottleCase {
    int files;
    std::vector<std::pair<std::int64_t, std::int64_t>> reports;
    const char* rule;
    friend std::ostream& operator<<(std::ostream& out, const ThrottleCase& c) { return out << c.rule; }
};

// Joins the sandbox and model of DiskModel with a ThrottleCase as parameter, so each row runs on
// its own fresh model.
class ProgressThrottle : public DiskModel, public ::testing::WithParamInterface<ThrottleCase> {};

TEST_P(ProgressThrottle, ReportsEveryTwentyFifthFileAndTheLast) {
    const ThrottleCase& c = GetParam();
    const std::string folder = sameLengthFiles("Many", c.files);
    std::vector<std::pair<std::int64_t, std::int64_t>> seen;
    QObject::connect(&m_model, &Model::changed, [&](Model::Field field) {
        // A change to an empty progress value is skipped; just real (done, total) pairs are
        // recorded, in the order they arrive.
        if (field == Model::Field::dupProgress && m_model.dupProgress()) seen.push_back(*m_model.dupProgress());
    });
    search({folder});
    QCoreApplication::processEvents();  // reports are posted tasks and may come after the result

    // Comparing the whole sequence also catches extra, repeated or misordered reports.
    EXPECT_EQ(seen, c.reports);
    ASSERT_TRUE(m_model.duplicates());
    EXPECT_EQ(m_model.duplicates()->scanned, c.files);
    EXPECT_TRUE(m_model.duplicates()->groups.empty()) << "equal lengths, different contents";
    EXPECT_FALSE(m_model.dupBusy());
    EXPECT_EQ(m_model.dupCancel(), nullptr);
}

// With 60 files the reports come at 25, 50 and the last, 60. With 50 the last file is itself a
// multiple of 25 and must be reported once, not twice. With 3 no multiple is reached, so the last
// file gives the single report.
INSTANTIATE_TEST_SUITE_P(Rules, ProgressThrottle,
                         ::testing::Values(ThrottleCase{60, {{25, 60}, {50, 60}, {60, 60}}, "lastFileReported"},
                                           ThrottleCase{50, {{25, 50}, {50, 50}}, "lastIsAMultiple"},
                                           ThrottleCase{3, {{3, 3}}, "fewerThanTwentyFive"}),
                         [](const auto& info) { return std::string(info.param.rule); });

TEST_F(DiskModel, SearchFindsTheFilesOfEqualContentAndPlansTheSelectionForTheTrash) {
    const std::string folder = twoGroups();
    m_fixture->write("Downloads/Dup/3/other.txt", "AAAAAAAAAB");  // same length, other content
    search({folder});
    ASSERT_TRUE(m_model.duplicates());
    // The expected groups are read from the disk rather than written out by hand. The check for
    // two groups that follows makes sure the comparison is not between two empty sets.
    const std::set<ContentGroup> expected = groupsByContent(folder);
    ASSERT_EQ(expected.size(), 2u);
    EXPECT_EQ(groupsOf(*m_model.duplicates()), expected);
    // Three copies of a.txt, two of b.txt and other.txt make six: a file without a twin still
    // counts as scanned.
    EXPECT_EQ(m_model.duplicates()->scanned, 6);

    const DuplicateGroup a = groupOf("a.txt");
    ASSERT_EQ(a.files.size(), 3u);
    // Copies 1 and 2 are selected, which leaves files[0] as the one copy the plan can name as
    // kept.
    m_model.setDuplicateSelected(a, a.files[1].path, true);
    m_model.setDuplicateSelected(a, a.files[2].path, true);
    test::waitFor(m_model.trashDuplicates());
    // The streamed text is evaluated only when the check fails, that is when an error is present,
    // so dereferencing the optional is valid there.
    EXPECT_EQ(m_model.error(), std::nullopt) << m_model.error()->toStdString();
    ASSERT_TRUE(m_model.plan());
    EXPECT_TRUE(m_model.confirmPlan());
    ASSERT_EQ(m_model.plan()->items.size(), 2u);
    EXPECT_EQ(m_model.dupSelectedBytes(), m_model.plan()->bytes()) << "the selection is sized as its plan is";
    for (const PlanItem& item : m_model.plan()->items) {
        EXPECT_EQ(item.destination, Destination::trash);
        EXPECT_EQ(item.reason, "Duplicita");
        ASSERT_TRUE(item.twin);
        EXPECT_EQ(item.twin->keep, a.files[0].path) << "the one unselected copy stays";
    }
}

TEST_F(DiskModel, CancelledSearchKeepsThePreviousReportAndSelection) {
    const std::string folder = twoGroups();
    m_model.setDupFolders({folder});
    m_model.setDupMinBytes(1);
    // The first search is cancelled while there is no earlier report to fall back on, so the
    // result must stay empty.
    cancelOnStart(Model::Field::dupCancel);
    test::waitFor(m_model.findDuplicates());
    EXPECT_EQ(m_model.duplicates(), std::nullopt) << "a cancelled first search leaves no report";
    EXPECT_EQ(m_model.message(), QStringLiteral("Hledání zrušeno."));

    // The cancelling handler has already disconnected itself, so this search completes and gives
    // the report that the second cancel must preserve.
    test::waitFor(m_model.findDuplicates());
    ASSERT_TRUE(m_model.duplicates());
    const DuplicateReport before = *m_model.duplicates();
    const DuplicateGroup b = groupOf("b.txt");
    m_model.setDuplicateSelected(b, b.files[1].path, true);
    const Model::Paths selected = m_model.dupSelected();

    m_fixture->write("Downloads/Dup/4/a.txt", "AAAAAAAAAA");  // a complete search would see a fourth copy
    cancelOnStart(Model::Field::dupCancel);
    test::waitFor(m_model.findDuplicates());
    // A search that had replaced the report would list four copies of a.txt instead of three, so
    // equality shows the old report was kept.
    EXPECT_EQ(m_model.duplicates(), before);
    EXPECT_EQ(m_model.dupSelected(), selected);
    EXPECT_EQ(m_model.message(), QStringLiteral("Hledání zrušeno."));
    EXPECT_FALSE(m_model.dupBusy());
    EXPECT_EQ(m_model.dupCancel(), nullptr);
}

TEST_F(DiskModel, SearchWithoutFoldersOrWhileOneRunsChangesNothing) {
    // The error text serves as a marker: if a search got as far as resetting the banners, it would
    // be gone.
    m_model.setError(QStringLiteral("earlier"));
    test::waitFor(m_model.findDuplicates());
    EXPECT_EQ(m_model.error(), QStringLiteral("earlier")) << "no folders: not even the banners change";
    EXPECT_FALSE(m_model.dupBusy());

    m_model.setDupFolders({twoGroups()});
    // Setting the busy flag by hand stands for a running search. The folder is valid and holds
    // duplicates, so the flag is what must stop the call.
    m_model.setDupBusy(true);
    test::waitFor(m_model.findDuplicates());
    EXPECT_EQ(m_model.error(), QStringLiteral("earlier"));
    // No cancel flag was made, so no second search began.
    EXPECT_EQ(m_model.dupCancel(), nullptr);
}

TEST_F(DiskModel, TheLastUnselectedCopyCannotBeSelected) {
    search({twoGroups()});
    const DuplicateGroup a = groupOf("a.txt");
    ASSERT_EQ(a.files.size(), 3u);
    // These references point into the local copy of the group, so they stay valid whatever happens
    // to the model's report.
    const std::string& one = a.files[0].path;
    const std::string& two = a.files[1].path;
    const std::string& three = a.files[2].path;

    // Two of three copies are selected, which leaves 3 - 2 = 1 unselected; selecting that one
    // would leave no copy to keep.
    m_model.setDuplicateSelected(a, one, true);
    m_model.setDuplicateSelected(a, two, true);
    EXPECT_FALSE(m_model.mayToggleDuplicate(a, three)) << "the third copy is the last unselected one";
    m_model.setDuplicateSelected(a, three, true);
    EXPECT_EQ(m_model.dupSelected(), (Model::Paths{one, two})) << "refused: one copy must stay";
    EXPECT_TRUE(m_model.mayToggleDuplicate(a, one)) << "a selected copy can always be unselected";

    m_model.setDuplicateSelected(a, two, false);
    EXPECT_TRUE(m_model.mayToggleDuplicate(a, three)) << "unselecting one enables it again";

    m_model.setBusy(true);
    EXPECT_FALSE(m_model.mayToggleDuplicate(a, one)) << "nothing changes while the app is busy";
    // Unselecting is refused as well while busy, so the path must still be in the selection
    // afterwards.
    m_model.setDuplicateSelected(a, one, false);
    EXPECT_TRUE(m_model.dupSelected().contains(one));
}

TEST_F(DiskModel, ALockedCopyCountsAsUnselectedAndBecomesTheKeptCopy) {
    const std::string folder = twoGroups();
    search({folder});
    const DuplicateGroup b = groupOf("b.txt");
    ASSERT_EQ(b.files.size(), 2u);
    const std::string& locked = b.files[0].path;
    const std::string& free = b.files[1].path;
    // The lock is written to the list on disk after the search, so the model does not know of it
    // until the list is read again.
    Exclusions(m_model.dataDir()).save({locked});
    (void)m_model.makeCore();  // re-reads the never-delete list, as every search and plan does

    EXPECT_FALSE(m_model.mayToggleDuplicate(b, locked)) << "a locked copy cannot be selected";
    EXPECT_TRUE(m_model.mayToggleDuplicate(b, free)) << "the locked copy stays, so the free one may go";
    // Of two copies one is locked, so selecting the free one still leaves a copy. The attempt on
    // the locked one must then leave the selection as it is.
    m_model.setDuplicateSelected(b, free, true);
    m_model.setDuplicateSelected(b, locked, true);
    EXPECT_EQ(m_model.dupSelected(), Model::Paths{free});

    test::waitFor(m_model.trashDuplicates());
    ASSERT_TRUE(m_model.plan()) << m_model.error().value_or(QString()).toStdString();
    ASSERT_EQ(m_model.plan()->items.size(), 1u);
    ASSERT_TRUE(m_model.plan()->items[0].twin);
    EXPECT_EQ(m_model.plan()->items[0].twin->keep, locked);
}

TEST_F(DiskModel, NothingPlannableOpensNoDialogAndSaysWhy) {
    search({twoGroups()});
    // Nothing is selected yet, so there is nothing to build a plan from.
    test::waitFor(m_model.trashDuplicates());
    EXPECT_EQ(m_model.error(), QStringLiteral("Nic k přesunu."));
    EXPECT_FALSE(m_model.confirmPlan());

    const DuplicateGroup b = groupOf("b.txt");
    m_model.setDuplicateSelected(b, b.files[1].path, true);
    // The report and the selection still name this path, so the missing file has to be noticed
    // when the plan is made. It was the sole selected item, so no plan remains.
    fs::remove(b.files[1].path);  // gone since the search
    test::waitFor(m_model.trashDuplicates());
    EXPECT_EQ(m_model.error(), QStringLiteral("Položka neexistuje nebo ji nelze přečíst."));
    EXPECT_FALSE(m_model.confirmPlan());
    EXPECT_EQ(m_model.plan(), std::nullopt);
}

TEST_F(DiskModel, SelectedSizeSaturatesInsteadOfOverflowing) {
    // max / 2 + 1 is 2^62. One such size fits, but two add up to 2^63, one more than the type can
    // hold, so the smallest possible overflow is tested.
    constexpr std::int64_t kHuge = std::numeric_limits<std::int64_t>::max() / 2 + 1;
    DuplicateReport report;
    for (const char* hash : {"b", "a"}) {
        // The group's size of 1000 differs from the allocated size of its files on purpose: the
        // expected sums come from allocatedBytes, not from the length of the content.
        DuplicateGroup group{hash, 1000, {}};
        for (const char* name : {"/x", "/y", "/z"})
            group.files.push_back(
                {.path = std::string(hash) + name, .identity = {}, .modified = {}, .allocatedBytes = kHuge});
        report.groups.push_back(group);
    }
    m_model.setDuplicates(report);
    m_model.setDupSelected({"b/x"});
    EXPECT_EQ(m_model.dupSelectedBytes(), kHuge);
    m_model.setDupSelected({"b/x", "b/y"});
    EXPECT_EQ(m_model.dupSelectedBytes(), std::numeric_limits<std::int64_t>::max()) << "within a group";
    // One file from each group: neither group overflows by itself, so the addition of the group
    // sums must saturate too.
    m_model.setDupSelected({"b/x", "a/x"});
    EXPECT_EQ(m_model.dupSelectedBytes(), std::numeric_limits<std::int64_t>::max()) << "across groups";
}

TEST_F(DiskModel, ChoosingFoldersAddsNewOnesAndClearsTheReport) {
    m_doubles.folderPicker->answer = {"/a", "/b"};
    test::waitFor(m_model.chooseDupFolders());
    ASSERT_EQ(m_doubles.folderPicker->startFolders.size(), 1u);
    EXPECT_EQ(m_doubles.folderPicker->startFolders.front(), m_model.home()) << "the chooser opens in the home folder";
    EXPECT_EQ(m_doubles.folderPicker->messages.front(), "Vyber složky, ve kterých hledat stejné soubory.");
    // An empty report is still a present one, so the test can tell a cleared report from one left
    // alone.
    m_model.setDuplicates(DuplicateReport{});
    m_model.setDupSelected({"/a/x"});
    // /b is already in the list: it must not be added twice, yet the confirmed choice still clears
    // the report and the selection.
    m_doubles.folderPicker->answer = {"/b"};
    test::waitFor(m_model.chooseDupFolders());
    EXPECT_EQ(m_model.dupFolders(), (std::vector<std::string>{"/a", "/b"}));
    EXPECT_EQ(m_model.duplicates(), std::nullopt) << "a confirmed choice clears even when nothing is new";
    EXPECT_TRUE(m_model.dupSelected().empty());

    m_model.setDuplicates(DuplicateReport{});
    // An empty answer is how the double expresses a cancelled chooser.
    m_doubles.folderPicker->answer = {};
    test::waitFor(m_model.chooseDupFolders());
    EXPECT_TRUE(m_model.duplicates()) << "a cancelled choice changes nothing";
    m_model.removeDupFolder("/a");
    EXPECT_EQ(m_model.dupFolders(), std::vector<std::string>{"/b"});
    EXPECT_EQ(m_model.duplicates(), std::nullopt);
}

TEST_F(DiskModel, StorageScanAgreesWithDuAndACancelDiscardsEvenACompleteMap) {
    m_fixture->write("Documents/big.bin", std::string(100'000, 'x'));
    cancelOnStart(Model::Field::storageCancel);
    test::waitFor(m_model.scanStorage());
    EXPECT_EQ(m_model.storage(), std::nullopt) << "a cancelled first scan leaves no map";
    EXPECT_EQ(m_model.message(), QStringLiteral("Sken zrušen."));
    EXPECT_FALSE(m_model.storageBusy());

    test::waitFor(m_model.scanStorage());
    ASSERT_TRUE(m_model.storage());
    const std::string big = m_fixture->path("Documents/big.bin");
    struct stat st {};
    ASSERT_EQ(::lstat(big.c_str(), &st), 0);
    // st_blocks counts units of 512 bytes whatever the filesystem's block size. With 4096-byte
    // blocks, 100,000 bytes take 25 blocks, or 102,400 bytes, and st_blocks is 200. The time is
    // built from whole seconds, without the nanoseconds.
    const StorageItem listed{big, st.st_blocks * 512, false, Date{std::chrono::seconds{st.st_mtim.tv_sec}}};
    // A count of exactly 1 checks path, size and date together, and also that the file is not
    // listed twice.
    EXPECT_EQ(std::ranges::count(m_model.storage()->children(m_fixture->path("Documents")), listed), 1);
    EXPECT_EQ(m_model.storage()->total(m_fixture->home()), duBytes(m_fixture->home()));
    EXPECT_EQ(m_model.storage()->total(m_fixture->applications()), duBytes(m_fixture->applications()));
    EXPECT_GT(m_model.diskTotal(), 0);

    const StorageMap before = *m_model.storage();
    m_model.setStoragePath(m_fixture->path("Documents"));
    // The new file makes the disk differ from the saved map, so a cancelled scan that stored its
    // result would show up in the comparison.
    m_fixture->write("Documents/more.bin", std::string(100'000, 'y'));
    cancelOnStart(Model::Field::storageCancel);
    test::waitFor(m_model.scanStorage());
    EXPECT_EQ(m_model.storage(), before);
    EXPECT_EQ(m_model.storagePath(), m_fixture->path("Documents")) << "the folder shown is kept";
    EXPECT_EQ(m_model.storageCancel(), nullptr);

    // Runs without a cancel, so more.bin now enters the map and the path set above is dropped.
    test::waitFor(m_model.scanStorage());
    EXPECT_EQ(m_model.storagePath(), std::nullopt) << "a finished scan returns to the top level";
    EXPECT_NE(m_model.storage(), before);
}

// Adds real running programs to the sandbox, for the rule that an application in use is not moved
// to the trash.
class RunningBundle : public DiskModel {
protected:
    // Runs before the members are destroyed, so the programs have stopped while the fixture still
    // exists. waitForFinished() after kill() makes sure each process has ended before its object
    // is deleted.
    void TearDown() override {
        for (QProcess* process : m_processes) {
            process->kill();
            process->waitForFinished();
            delete process;
        }
    }
    // A bundle whose main program (a copy of sleep) runs.
    StorageItem runningBundle(const std::string& name) {
        const std::string bundle = m_fixture->applications() + "/" + name;
        const std::string program = bundle + "/Contents/MacOS/Runner";
        fs::create_directories(fs::path(program).parent_path());
        // A real copy inside the bundle gives the process an executable path below the bundle
        // folder; starting /bin/sleep directly would not.
        fs::copy_file("/bin/sleep", program);
        auto* process = new QProcess;
        // Thirty seconds are meant to outlast the test; TearDown() normally ends the program much
        // sooner.
        process->start(QString::fromStdString(program), {QStringLiteral("30")});
        // The process must exist before the model is asked about the bundle, or the running check
        // could come too early.
        EXPECT_TRUE(process->waitForStarted());
        m_processes.push_back(process);
        return StorageItem{bundle, 1, false, {}};
    }
    std::vector<QProcess*> m_processes;
};

TEST_F(RunningBundle, ARunningApplicationBundleIsRefusedButOnlyByItsExactSuffix) {
    test::waitFor(m_model.trashStorageItem(runningBundle("Runner.app")));
    EXPECT_EQ(m_model.error(), QStringLiteral("Aplikace běží, nejdřív ji ukonči."));
    EXPECT_FALSE(m_model.confirmPlan());
    EXPECT_EQ(m_model.plan(), std::nullopt);

    // A leftover entry is planted so that the check for an empty list at the end proves it was
    // cleared.
    m_model.setSkippedRunning({"Earlier"});
    // This program runs just like the first one; the differing case of the suffix is what lets the
    // bundle through to a plan.
    test::waitFor(m_model.trashStorageItem(runningBundle("Loud.APP")));
    EXPECT_EQ(m_model.error(), std::nullopt) << "only a name ending exactly in .app is tested";
    ASSERT_TRUE(m_model.plan());
    ASSERT_EQ(m_model.plan()->items.size(), 1u);
    EXPECT_EQ(m_model.plan()->items[0].reason, "Úložiště");
    EXPECT_EQ(m_model.plan()->items[0].destination, Destination::trash);
    EXPECT_TRUE(m_model.confirmPlan());
    EXPECT_TRUE(m_model.skippedRunning().empty()) << "a storage plan is a plain removal";
}

TEST_F(DiskModel, ARefusedStorageItemShowsItsReason) {
    // The home folder itself is offered as the item. The test asks for some reason to be shown
    // without fixing its wording.
    test::waitFor(m_model.trashStorageItem(StorageItem{m_fixture->home(), 1, true, {}}));
    ASSERT_TRUE(m_model.error());
    EXPECT_FALSE(m_model.error()->isEmpty());
    EXPECT_FALSE(m_model.confirmPlan());
}

} // namespace
} // namespace velmora
