/*
 * Checks which bundles unusedApps() reports as idle, and that spotlightLastUsed() takes a bundle's
 * date from its main executable's access time. The first tests build bundles with bundle(), give
 * them dates in m_used and pass lookup() in place of the real dates, so neither the clock nor the
 * file system matters to them. The later ones set real access times, and therefore need a file
 * system that stores them; where that cannot be had, they are skipped. AccessTimes also runs the
 * same dates through AppCatalog, so both users of the lookup must agree.
 */
#include "Apps/UnusedApps.h"

#include "Apps/AppCatalog.h"
#include "Support/AccessTime.h"
#include "Support/ThrowawayTree.h"
#include "VelmoraCore/Safety/MountNamespace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A fixed "now" keeps the results independent of the day the tests run.
const Date kNow = Date{} + std::chrono::seconds{1'750'000'000};
constexpr auto kDay = std::chrono::seconds{86'400};
// The idle threshold in days, as found() and the tests hand it to unusedApps().
constexpr double kDays = 180;

class UnusedAppsTree : public test::ThrowawayTree {
protected:
    // A bundle with an Info.plist; no identifier when `identifier` is empty.
    std::string bundle(const std::string& relative, const std::string& identifier, std::size_t bytes = 1,
                       const std::string& executable = "Main") {
        std::string plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>";
        if (!identifier.empty()) plist += "<key>CFBundleIdentifier</key><string>" + identifier + "</string>";
        // Only the plist entry follows `executable`; the file written below is called Main
        // regardless, so another name here points to a file that does not exist.
        if (!executable.empty()) plist += "<key>CFBundleExecutable</key><string>" + executable + "</string>";
        plist += "</dict></plist>\n";
        write(fs::path(relative) / "Contents/Info.plist", plist);
        write(fs::path(relative) / "Contents/MacOS/Main", std::string(bytes, 'x'));
        return path(relative);
    }

    // Last-used dates by path; any other path has none.
    LastUsedLookup lookup() const {
        // Looks into m_used at the time of the call, so dates added after lookup() still count.
        // The fixture must outlive the returned function.
        return [this](const std::string& path) -> std::optional<Date> {
            const auto it = m_used.find(path);
            if (it == m_used.end()) return std::nullopt;
            return it->second;
        };
    }

    std::vector<std::string> found(const std::vector<std::string>& dirs,
                                   const std::unordered_set<std::string>& running = {}) const {
        std::vector<std::string> paths;
        for (const UnusedApp& app : unusedApps(dirs, running, kDays, kNow, lookup())) paths.push_back(app.path);
        // Sorted by path, so tests that ask only which apps are found do not depend on the order
        // of the result.
        std::ranges::sort(paths);
        return paths;
    }

    // The keys are full paths as bundle() returns them, and must equal the paths that unusedApps()
    // asks the lookup for.
    std::map<std::string, Date> m_used;
};

TEST_F(UnusedAppsTree, IdleMeansStrictlyLongerThanTheThreshold) {
    m_used[bundle("Apps/Exactly.app", "org.example.exactly")] = kNow - 180 * kDay;
    // One second past the 180 days is enough to be listed, while exactly 180 days is not. A date
    // in the future and an app without a date are left out as well.
    m_used[bundle("Apps/Older.app", "org.example.older")] = kNow - 180 * kDay - 1s;
    m_used[bundle("Apps/Future.app", "org.example.future")] = kNow + 400 * kDay;
    bundle("Apps/Unknown.app", "org.example.unknown");  // the lookup knows nothing of it

    const auto apps = unusedApps({path("Apps")}, {}, kDays, kNow, lookup());
    ASSERT_EQ(apps.size(), 1U);
    EXPECT_EQ(apps.front().path, path("Apps/Older.app"));
    EXPECT_EQ(apps.front().name(), "Older");
    EXPECT_EQ(apps.front().lastUsed, kNow - 180 * kDay - 1s);
    EXPECT_GT(apps.front().bytes, 0);
}

TEST_F(UnusedAppsTree, LeavesOutWhatMustNotBeOffered) {
    // Far beyond the threshold for all of them, so an app missing from the result was left out for
    // another reason than its age.
    const Date old = kNow - 1000 * kDay;
    for (const auto& [relative, identifier] : std::vector<std::pair<std::string, std::string>>{
             {"Apps/Kept.app", "org.example.kept"},
             {"Apps/Mail.app", "com.apple.mail"},
             {"Apps/Shouty.app", "COM.APPLE.shouty"},
             {"Apps/Applegate.app", "com.applegate.tool"},
             {"Apps/Sorvanto.app", "com.sorvanto.app"},
             {"Apps/Velmora.app", "cz.tolvar.velmora"},
             {"Apps/SorvantoCase.app", "com.Sorvanto.app"},
             {"Apps/Running.app", "org.example.running"},
             {"Apps/NoId.app", ""},
             {"Apps/Utilities/Nested.app", "org.example.nested"},
             {"Apps/NotAnApp", "org.example.notanapp"},
             {"Apps/Lower.APP", "org.example.lower"}})
        m_used[bundle(relative, identifier)] = old;
    write("Apps/Plain.app", "a file, no bundle");
    m_used[path("Apps/Plain.app")] = old;

    // The four that remain mark the edges of the rules: com.applegate shows that the dot after
    // com.apple counts, and the two identifiers in unusual case show that it is compared with
    // regard to case. Left out for their place or form are a bundle in a subfolder, one ending in
    // .APP, one without the ending and a plain file.
    EXPECT_EQ(found({path("Apps")}, {"org.example.running"}),
              (std::vector<std::string>{path("Apps/Applegate.app"), path("Apps/Kept.app"), path("Apps/Shouty.app"),
                                        path("Apps/SorvantoCase.app")}));
}

TEST_F(UnusedAppsTree, SearchesEveryFolderAndSortsBySize) {
    const Date old = kNow - 1000 * kDay;
    m_used[bundle("System/Twin.app", "org.example.twin", 10)] = old;
    m_used[bundle("User/Twin.app", "org.example.twin", 200'000)] = old - 100 * kDay;
    m_used[bundle("User/Middle.app", "org.example.middle", 50'000)] = old;

    // The missing folder must not end the search before User is reached. Both Twin bundles share
    // an identifier and are still listed separately, largest first.
    const auto apps = unusedApps({path("System"), path("Missing"), path("User")}, {}, kDays, kNow, lookup());
    std::vector<std::string> order;
    for (const UnusedApp& app : apps) order.push_back(app.path);
    EXPECT_EQ(order, (std::vector<std::string>{path("User/Twin.app"), path("User/Middle.app"), path("System/Twin.app")}));
}

// A file system mounted without access times dates nothing (FileTimes.h),
// the escapes below included, so the bundles must lie where access times
// are kept: the temporary folder, else a fresh tmpfs that root mounts.
bool keepsAccessTimes(const fs::path& folder) {
    struct statvfs volume {};
    // A failed statvfs() counts as not keeping them, so the caller looks for another place instead
    // of trusting the folder.
    return ::statvfs(folder.c_str(), &volume) == 0 && (volume.f_flag & ST_NOATIME) == 0;
}

TEST_F(UnusedAppsTree, LastUsedIsTheAccessTimeOfTheMainExecutable) {
    // Run in a child when the tree needs a mount of its own: each check answers a line when it fails.
    const auto failures = [this] {
        std::string failed;
        const std::string app = bundle("Apps/Dated.app", "org.example.dated");
        // The first entry is the access time; UTIME_OMIT leaves the modification time at the
        // moment of writing, so a lookup that used the wrong stamp would be noticed.
        const timespec times[2] = {{1'600'000'000, 0}, {0, UTIME_OMIT}};
        if (::utimensat(AT_FDCWD, (app + "/Contents/MacOS/Main").c_str(), times, 0) != 0) failed += "utimensat failed\n";
        if (spotlightLastUsed(app) != Date{} + std::chrono::seconds{1'600'000'000})
            failed += "the executable's access time is not the last use\n";
        // The "../MacOS/Main" name resolves to a file that exists, so only a check of the name
        // itself can turn it down.
        const std::vector<std::pair<std::string, std::string>> undated{
            {bundle("Apps/NoExec.app", "org.example.a", 1, ""), "a bundle without executable"},
            {bundle("Apps/Gone.app", "org.example.b", 1, "Missing"), "a missing executable"},
            {bundle("Apps/Escape.app", "org.example.c", 1, "../MacOS/Main"), "a name that leaves Contents/MacOS"},
            {path("Apps/Missing.app"), "a missing bundle"}};
        for (const auto& [bundlePath, what] : undated)
            if (spotlightLastUsed(bundlePath)) failed += "dated: " + what + "\n";
        return failed;
    };
    if (keepsAccessTimes(m_root)) {
        EXPECT_EQ(failures(), "");
        return;
    }
    if (!test::runningAsRoot()) GTEST_SKIP() << "the temporary folder keeps no access times, and only root can mount one";
    // The bundles are made by failures(), after the mount, so that they lie on the tmpfs and not
    // in the folder beneath it.
    const auto result = test::inMountNamespace([&] {
        fs::create_directories(path("Apps"));
        const std::string mounted = test::mountTmpfs(path("Apps"));
        if (!mounted.empty()) return mounted;
        return keepsAccessTimes(path("Apps")) ? failures() : std::string("the tmpfs keeps no access times\n");
    });
    // A missing result means that the child itself could not do its work; failed checks arrive as
    // text in the result.
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(*result, "");
}

// A time the executable's access stamp is set to, and what the catalog and
// the unused list make of it. Times past what the clock holds (2262-04-11)
// read as its latest second: still later than any real now.
struct AccessTimeCase {
    const char* rule;
    std::int64_t seconds;       // since 1970
    const char* catalogDate;    // the last-used date as the journal would write it
    bool listed;                // among the apps unused for over 180 days
};

std::string accessTimeName(const ::testing::TestParamInfo<AccessTimeCase>& info) { return info.param.rule; }

// The same instant as kNow, kept as a plain number so that the cases can be computed from it.
constexpr std::int64_t kNowSeconds = 1'750'000'000;  // 2025-06-15T15:06:40Z

class AccessTimes : public UnusedAppsTree, public ::testing::WithParamInterface<AccessTimeCase> {};

TEST_P(AccessTimes, StayInRangeThroughTheCatalogAndTheUnusedList) {
    const AccessTimeCase& c = GetParam();
    fs::create_directories(m_root / "home");
    const std::string app = bundle("Applications/Daleko.app", "org.example.daleko");
    const std::string executable = app + "/Contents/MacOS/Main";
    // The helper answers a reason when the stamp cannot be set, for instance to a time the file
    // system cannot hold; that is no failure of the code under test.
    if (const std::string why = test::setAccessTime(executable, c.seconds); !why.empty()) GTEST_SKIP() << why;

    const AppCatalog catalog(PathGuard(path("home"), path("Applications"), {}), path("Applications"),
                             path("Caskroom"));
    const auto installed = catalog.installed(spotlightLastUsed);
    ASSERT_EQ(installed.size(), 1U);
    ASSERT_TRUE(installed.front().lastUsed.has_value());
    EXPECT_EQ(iso8601(*installed.front().lastUsed), c.catalogDate);

    const auto unused = unusedApps({path("Applications")}, {}, kDays, Date{std::chrono::seconds{kNowSeconds}},
                                   spotlightLastUsed);
    // Compares in both directions: an app listed wrongly fails just like one that is missing.
    EXPECT_EQ(!unused.empty(), c.listed);
    if (!unused.empty()) {
        EXPECT_EQ(iso8601(unused.front().lastUsed), c.catalogDate);
    }
}

// 181 days is one more than the threshold. 9,223,372,800 lies 764 seconds past the last second
// that 64-bit nanoseconds can hold, 9,223,372,036; a count that wrapped round would land in 1677
// and make the app look idle, so both late cases must read as 2262 and stay unlisted.
INSTANTIATE_TEST_SUITE_P(
    Rows, AccessTimes,
    ::testing::Values(AccessTimeCase{"unusedForHalfAYear", kNowSeconds - 181 * 86'400, "2024-12-16T15:06:40Z", true},
                      AccessTimeCase{"usedTomorrow", kNowSeconds + 86'400, "2025-06-16T15:06:40Z", false},
                      AccessTimeCase{"pastTheClocksSpan", 9'223'372'800, "2262-04-11T23:47:16Z", false},
                      AccessTimeCase{"ext4sLatestTime", 15'032'385'535, "2262-04-11T23:47:16Z", false}),
    accessTimeName);

} // namespace
} // namespace velmora
