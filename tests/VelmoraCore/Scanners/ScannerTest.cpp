/*
 * Runs the Scanner over real files in a throw-away home and checks which entries it offers for
 * cleaning and what each finding carries. A test writes files, dates them against one fixed scan
 * time, shapes rules from makeRule and passes them to the fixture's scan(), which joins a
 * PathGuard and the rules in a Scanner. Rules select entries by name, kind and age; the guard can
 * still refuse what they select. The findings left come largest first, and equal sizes in path
 * order.
 */
#include "Scanners/Scanner.h"

#include "Files/NewestModification.h"

#include "Support/Localization.h"
#include "Support/PathText.h"
#include "Support/ThrowawayTree.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A fixed scan time; dates are set relative to it.
const Date kScanNow = Date{} + std::chrono::seconds{1'750'000'000};

// Leaves the optional fields and the destination at Rule's defaults, so a test adds just the limit
// it is about. The default destination is quarantine, which the test of rule ownership relies on.
Rule makeRule(std::string dir, Rule::Match match = Rule::Match::all) {
    Rule rule;
    rule.id = "test";
    rule.category = "Kategorie";
    rule.dir = std::move(dir);
    rule.why = "Důvod";
    rule.effect = "Účinek";
    rule.match = match;
    rule.level = Level::safe;
    return rule;
}

// A throw-away home with its own applications folder; rules are relative to the home.
class ScanHome : public test::ThrowawayTree {
protected:
    // The base class goes first because the folders are made below its m_root.
    void SetUp() override {
        ThrowawayTree::SetUp();
        fs::create_directories(m_root / "home");
        fs::create_directories(m_root / "Applications");
        m_home = path("home");
    }

    // Builds a new guard and a new scanner for each call, so nothing carries over between two
    // scans of one test. The scan time is fixed, which makes ages exact to the second.
    std::vector<Finding> scan(std::vector<Rule> rules, std::vector<std::string> exclusions = {}) const {
        return Scanner(PathGuard(m_home, path("Applications"), std::move(exclusions)), std::move(rules)).scan(kScanNow);
    }

    // Takes a path relative to the home and returns the full one, ready for setModified or for
    // comparison with a finding's path.
    std::string file(const std::string& relative, std::size_t bytes = 1) {
        return write(fs::path("home") / relative, std::string(bytes, 'x'));
    }

    // Changes the modification date alone: UTIME_OMIT keeps the access time, and
    // AT_SYMLINK_NOFOLLOW dates a link itself instead of its target. floor rounds down even before
    // the epoch, so the nanoseconds stay within 0 to 999'999'999 as utimensat requires; a cast
    // towards zero could make them negative. A failed ASSERT leaves only this helper, not the test
    // that called it.
    static void setModified(const std::string& target, Date date) {
        const auto since = date.time_since_epoch();
        const auto seconds = std::chrono::floor<std::chrono::seconds>(since);
        const timespec times[2] = {{0, UTIME_OMIT},
                                   {seconds.count(), std::chrono::nanoseconds{since - seconds}.count()}};
        ASSERT_EQ(::utimensat(AT_FDCWD, target.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << target;
    }

    // Sorted, so a comparison says nothing about the order of the scan. Tests of that order read
    // the findings directly.
    static std::vector<std::string> names(const std::vector<Finding>& findings) {
        std::vector<std::string> result;
        for (const Finding& finding : findings) result.push_back(finding.name());
        std::ranges::sort(result);
        return result;
    }

    std::string m_home;
};

TEST_F(ScanHome, NothingFromAnEmptyTableOrAMissingFolder) {
    file("Library/Caches/com.example.app/data");
    EXPECT_TRUE(scan({}).empty());
    // A rule whose folder does not exist yields nothing and raises no error.
    EXPECT_TRUE(scan({makeRule("Library/Caches/Nowhere")}).empty());
}

TEST_F(ScanHome, FindingCarriesTheApprovedPathTheRuleAndTheSize) {
    file("Library/Caches/com.example.app/blob", 100'000);
    Rule rule = makeRule("Library/Caches", Rule::Match::bundleId);
    rule.level = Level::review;
    rule.destination = Destination::trash;
    rule.closed = std::vector<std::string>{"org.example.helper"};
    rule.appFromName = true;

    const auto findings = scan({rule});
    ASSERT_EQ(findings.size(), 1U);
    const Finding& found = findings.front();
    EXPECT_EQ(found.path, m_home + "/Library/Caches/com.example.app");
    EXPECT_EQ(found.name(), "com.example.app");
    EXPECT_EQ(found.why, "Důvod");
    EXPECT_EQ(found.effect, "Účinek");
    EXPECT_EQ(found.category, "Kategorie");
    EXPECT_EQ(found.level, Level::review);
    EXPECT_EQ(found.destination, Destination::trash);
    // The rule's own closed list comes first; appFromName then adds the entry's name as one more
    // identifier.
    EXPECT_EQ(found.mustBeClosed, (std::vector<std::string>{"org.example.helper", "com.example.app"}));
    EXPECT_EQ(found.measurement.files, 1);
    // Just a lower bound, so the test also holds where sizes are counted in whole disk blocks.
    EXPECT_GE(found.measurement.bytes, 100'000);
    EXPECT_EQ(found.request(), (CleanupRequest{found.path, "Důvod", Destination::trash, std::nullopt}));
}

TEST_F(ScanHome, TextsAreLocalisedWithTheCzechTextAsKey) {
    file("Library/Caches/com.example.app/data");
    setTranslator([](std::string_view czech) { return "[" + std::string(czech) + "]"; });
    const auto findings = scan({makeRule("Library/Caches")});
    // The translator outlives the test, so it is taken back before the first ASSERT that could end
    // the test early. Otherwise later tests would get their texts in brackets.
    setTranslator(nullptr);
    ASSERT_EQ(findings.size(), 1U);
    EXPECT_EQ(findings.front().why, "[Důvod]");
    EXPECT_EQ(findings.front().effect, "[Účinek]");
    EXPECT_EQ(findings.front().category, "[Kategorie]");
}

struct SelectCase {
    const char* rule;
    // Alters the plain rule that matches everything, so a row states just the limit it tests.
    std::function<void(Rule&)> shape;
    // An entry with a slash makes a folder, and that folder is the candidate: Foo.d/x offers
    // Foo.d.
    std::vector<std::string> entries;  // created as files in Library/Logs
    // In byte order, as names() sorts it: a dot comes before capitals, and capitals before small
    // letters.
    std::vector<std::string> found;    // sorted
};

void PrintTo(const SelectCase& c, std::ostream* out) { *out << c.rule; }

class EntrySelection : public ScanHome, public ::testing::WithParamInterface<SelectCase> {};

TEST_P(EntrySelection, AppliesTheTextTests) {
    const SelectCase& c = GetParam();
    for (const std::string& entry : c.entries) file("Library/Logs/" + entry);
    Rule rule = makeRule("Library/Logs");
    c.shape(rule);
    EXPECT_EQ(names(scan({rule})), c.found) << c.rule;
}

using Names = std::vector<std::string>;

// In the ext row, x.log.gz ends in gz, while .log and log have no extension at all. In the
// bundleId row, org.example and zoom.us with two steps and c0m.example.app with a digit in its
// first step are not taken, yet the empty step in com..example.app does not matter. notBundleId
// must be the exact complement, so org.example turns up there.
INSTANTIATE_TEST_SUITE_P(Rules, EntrySelection, ::testing::Values(
    SelectCase{"names match the lower-cased name whole",
               [](Rule& r) { r.names = Names{"foo"}; }, {"foo", "Foo.d/x", "foo.plist"}, {"foo"}},
    SelectCase{"names ignore case of the entry",
               [](Rule& r) { r.names = Names{"foo"}; }, {"FOO"}, {"FOO"}},
    SelectCase{"empty names select nothing", [](Rule& r) { r.names = Names{}; }, {"foo", "bar"}, {}},
    SelectCase{"ext compares the last extension, case folded",
               [](Rule& r) { r.match = Rule::Match::ext; r.ext = Names{"log"}; },
               {"A.LOG", "x.tar.log", "x.log.gz", ".log", "log"}, {"A.LOG", "x.tar.log"}},
    SelectCase{"ext without a list selects nothing",
               [](Rule& r) { r.match = Rule::Match::ext; }, {"a.log"}, {}},
    SelectCase{"exclude wins over names",
               [](Rule& r) { r.names = Names{"a", "b"}; r.exclude = Names{"b"}; }, {"a", "B", "c"}, {"a"}},
    SelectCase{".DS_Store is never junk, other spellings are",
               [](Rule&) {}, {".DS_Store", ".ds_store", ".hidden"}, {".ds_store", ".hidden"}},
    SelectCase{"bundleId takes reverse-DNS names as listed",
               [](Rule& r) { r.match = Rule::Match::bundleId; },
               {"com.Example.App", "org.example", "c0m.example.app", "zoom.us", "com..example.app"},
               {"com..example.app", "com.Example.App"}},
    SelectCase{"notBundleId takes the rest",
               [](Rule& r) { r.match = Rule::Match::notBundleId; },
               {"com.example.app", "org.example", "Adobe"}, {"Adobe", "org.example"}},
    SelectCase{"names and exclude compare canonically equivalent texts",
               [](Rule& r) { r.names = Names{"caf\xC3\xA9"}; }, {"CAFE\xCC\x81"}, {"CAFE\xCC\x81"}}));

// An entry must be older than the limit, not just as old: 24 hours exactly is left out, one second
// more is enough. A folder is as old as the newest thing in it, so busy counts as one hour old
// although its own date is 100 hours back, while quiet passes at 48 hours.
TEST_F(ScanHome, MinimumAgeIsStrictAndCountsTheNewestChangeInside) {
    Rule rule = makeRule("Library/Logs");
    rule.minAgeHours = 24;
    setModified(file("Library/Logs/exactly-a-day"), kScanNow - 24h);
    setModified(file("Library/Logs/a-second-older"), kScanNow - 24h - 1s);
    // The folder itself is old, but one file inside changed an hour ago.
    const std::string inner = file("Library/Logs/busy/deep/inner");
    setModified(inner, kScanNow - 1h);
    // Dated after the file exists, because creating an entry renews the date of the folder that
    // holds it.
    for (const char* folder : {"busy/deep", "busy"}) setModified(m_home + "/Library/Logs/" + folder, kScanNow - 100h);
    // A link is dated as itself, never as what it points to.
    const std::string target = file("elsewhere");
    // If the scan followed the link, quiet would look as new as this file and drop out of the
    // result.
    setModified(target, kScanNow);
    fs::create_directories(m_home + "/Library/Logs/quiet");
    fs::create_symlink(target, m_home + "/Library/Logs/quiet/link");
    setModified(m_home + "/Library/Logs/quiet/link", kScanNow - 48h);
    // Comes last, since making the link has just renewed the folder's date.
    setModified(m_home + "/Library/Logs/quiet", kScanNow - 48h);

    EXPECT_EQ(names(scan({rule})), (Names{"a-second-older", "quiet"}));

    rule.minAgeHours = 0;
    // A date one second ahead gives a negative age, which is not above even a limit of 0.
    setModified(file("Library/Logs/from-the-future"), kScanNow + 1s);
    EXPECT_EQ(std::ranges::count(names(scan({rule})), "from-the-future"), 0);
}

TEST_F(ScanHome, NewestModificationOfAFileIsItsOwnDateAndOfNothingIsNothing) {
    const std::string plain = file("plain");
    setModified(plain, kScanNow - 5h);
    EXPECT_EQ(newestModification(plain), kScanNow - 5h);
    EXPECT_EQ(newestModification(m_home + "/missing"), std::nullopt);
}

TEST_F(ScanHome, TheFirstRuleThatYieldsAPathOwnsIt) {
    file("Library/Caches/com.example.app/data");
    Rule first = makeRule("Library/Caches");
    first.why = "první";
    first.level = Level::review;
    Rule second = makeRule("Library/Caches", Rule::Match::bundleId);
    second.why = "druhé";
    second.destination = Destination::trash;

    // Both rules select the same folder, so their order in the table decides. Nothing of the
    // second may mix into the finding: trash as the destination would show that it did.
    const auto findings = scan({first, second});
    ASSERT_EQ(findings.size(), 1U);
    EXPECT_EQ(findings.front().why, "první");
    EXPECT_EQ(findings.front().level, Level::review);
    EXPECT_EQ(findings.front().destination, Destination::quarantine);
    EXPECT_EQ(findings.front().path, m_home + "/Library/Caches/com.example.app");
}

TEST_F(ScanHome, RefusedCandidatesAreLeftOutSilently) {
    file("Library/Caches/com.example.keep/data");
    file("Library/Caches/com.example.go/data");
    file("Library/Caches/com.apple.Safari/data");          // Apple's own data
    file("Library/Caches/Old.photoslibrary/data");         // a protected package type
    file("Library/Application Support/Velmora/operations.jsonl");  // the app's own journal
    // An empty folder is a candidate like any other and is offered although it holds nothing.
    fs::create_directories(m_home + "/Library/Caches/empty-zone");

    const std::vector<std::string> exclusions{m_home + "/Library/Caches/com.example.keep"};
    EXPECT_EQ(names(scan({makeRule("Library/Caches"), makeRule("Library/Application Support")}, exclusions)),
              (Names{"com.example.go", "empty-zone"}));
    // A rule naming a zone's parent finds only refusals.
    EXPECT_TRUE(scan({makeRule("Library")}).empty());
    // An empty dir makes the home itself the rule's folder, and its entries are refused as well.
    EXPECT_TRUE(scan({makeRule("")}).empty());
}

// Downloads is an allowed place too, so the guard alone would approve its
// entries when a rule's folder leads there; they must not come back as the
// rule's safe findings.
TEST_F(ScanHome, RuleFolderLinkedIntoAnotherPlaceOffersNothingThere) {
    file("Downloads/smlouva.pdf");
    file("Downloads/com.example.installer/setup");
    fs::create_directories(m_home + "/Library/Caches");
    fs::create_directory_symlink(m_home + "/Downloads", m_home + "/Library/Caches/com.example.cache");
    // A link as an entry is offered as the link itself, inside the rule's folder.
    file("Library/Logs/current/today.log");
    fs::create_directory_symlink(m_home + "/Downloads", m_home + "/Library/Logs/downloads-link");

    EXPECT_TRUE(scan({makeRule("Library/Caches/com.example.cache")}).empty()) << "the folder itself is the link";
    // com.example.installer in Downloads has the form bundleId looks for, so it is the link that
    // keeps it out, not the name.
    EXPECT_TRUE(scan({makeRule("Library/Caches/com.example.cache", Rule::Match::bundleId)}).empty());

    // The linked folder yields nothing but does not stop the rule after it.
    const auto findings = scan({makeRule("Library/Caches/com.example.cache"), makeRule("Library/Logs")});
    std::vector<std::string> paths;
    for (const Finding& finding : findings) paths.push_back(finding.path);
    std::ranges::sort(paths);
    EXPECT_EQ(paths, (Names{m_home + "/Library/Logs/current", m_home + "/Library/Logs/downloads-link"}));

    // A link higher up the rule's folder leads out just the same.
    EXPECT_TRUE(scan({makeRule("Library/Caches/com.example.cache/com.example.installer")}).empty());
}

TEST_F(ScanHome, FindingsComeLargestFirst) {
    // The sizes lie far enough apart to stay in order even when each is rounded up to disk blocks
    // of a few kilobytes.
    file("Library/Caches/small/data", 10);
    file("Library/Caches/large/data", 300'000);
    file("Library/Caches/medium/data", 40'000);
    const auto findings = scan({makeRule("Library/Caches")});
    std::vector<std::string> order;
    for (const Finding& finding : findings) order.push_back(finding.name());
    EXPECT_EQ(order, (Names{"large", "medium", "small"}));
}

// A scan reads the protected places when it starts, and each scan anew: a
// never-delete entry that appears between two scans as another name of a
// cache file keeps that file out of the next scan by the same scanner.
TEST_F(ScanHome, EachScanSeesTheProtectedPlacesAsTheyAreThen) {
    const std::string cache = file("Library/Caches/sdílený.bin");
    const std::string kept = m_home + "/Downloads/smlouva.pdf";
    // Makes the folder but not the file, so the protected path names nothing during the first
    // scan.
    fs::create_directories(parentPath(kept));
    // One scanner is kept for both scans. The fixture's scan() would build a new guard each time
    // and so could not show a guard holding on to old state.
    const Scanner scanner(PathGuard(m_home, path("Applications"), {kept}), {makeRule("Library/Caches")});
    EXPECT_EQ(names(scanner.scan(kScanNow)), (Names{"sdílený.bin"}));

    // The protected path now names the same file as the cache entry. The two paths have only the
    // home in common, so comparing paths alone would not reveal it.
    fs::create_hard_link(cache, kept);
    EXPECT_TRUE(scanner.scan(kScanNow).empty());
}

// Findings of one size come in the order of their paths, whatever order
// the folders list them in, so a list shown twice does not reshuffle.
TEST_F(ScanHome, FindingsOfEqualSizeComeInTheOrderOfTheirPaths) {
    std::vector<std::string> expected;
    for (int i = 0; i < 40; ++i) {
        const std::string name = "stejné-" + std::to_string(i);
        file("Library/Caches/" + name, 100);
        file("Library/Logs/" + name, 100);
        expected.push_back(m_home + "/Library/Caches/" + name);
        expected.push_back(m_home + "/Library/Logs/" + name);
    }
    file("Library/Logs/větší", 100'000);
    // Sorted as text, so stejné-10 comes before stejné-2. The larger file is put in front
    // afterwards, because size counts before the path.
    std::ranges::sort(expected);
    expected.insert(expected.begin(), m_home + "/Library/Logs/větší");

    // Logs is scanned before Caches, the reverse of path order, so findings left in scan order
    // would fail.
    const auto findings = scan({makeRule("Library/Logs"), makeRule("Library/Caches")});
    std::vector<std::string> order;
    for (const Finding& finding : findings) order.push_back(finding.path);
    EXPECT_EQ(order, expected);
}

// The shipped table over a home where every rule's folder holds an entry it
// selects: each rule finds something, and no finding lies inside another,
// which would count its bytes twice.
TEST_F(ScanHome, ShippedRulesFindTheirEntriesWithoutOverlap) {
    const std::vector<Rule> rules = Rule::bundled();
    std::map<std::string, std::string> expectedOwner;  // path -> rule id
    for (const Rule& rule : rules) {
        // Builds a name the rule accepts: an entry of names replaces the sample, and an ext rule
        // gets its first extension added. Calling front() needs non-empty lists, which the
        // ShippedRules test checks.
        std::string name = rule.match == Rule::Match::bundleId ? "com.example.sample" : "Sample";
        if (rule.names) name = rule.names->front();
        if (rule.match == Rule::Match::ext) name += "." + rule.ext->front();
        // The entry the rule selects is the folder, not the content file in it, hence
        // parentPath(entry) below.
        const std::string entry = file(rule.dir + "/" + name + "/content", 4096);
        // Both the file and its folder go back a year, since the newest date inside decides the
        // age. Left at the time of writing, they would fail a rule with a minimum age.
        for (const std::string& dated : {entry, parentPath(entry)}) setModified(dated, kScanNow - 24h * 365);
        // emplace keeps the first rule for a path, just as the scanner lets the first rule own it.
        expectedOwner.emplace(parentPath(entry), rule.id);
    }

    const auto findings = scan(rules);
    std::set<std::string> found;
    for (const Finding& finding : findings) {
        for (const Finding& other : findings) {
            // Compares addresses, not paths, so two findings with the same path are still held
            // against each other. The double loop tests each pair in both directions.
            if (&other != &finding) {
                EXPECT_FALSE(hasPathPrefix(other.path, finding.path)) << other.path;
            }
        }
        found.insert(finding.path);
    }
    for (const auto& [entry, id] : expectedOwner) EXPECT_TRUE(found.contains(entry)) << id << ": " << entry;
}

} // namespace
} // namespace velmora
