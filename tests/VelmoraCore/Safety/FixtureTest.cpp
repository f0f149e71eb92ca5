/*
 * Checks the sandbox that Fixture builds in the temporary folder: a fake home with sample files, a
 * guard over it, and engines that clean inside it. The first test follows a sandbox from
 * construction through repeated clean-up to destruction. The second sends the same two requests
 * through a dry-run core and then a live one, and looks at where the items end up. The last group
 * points TMPDIR at protected places, where construction must throw and leave nothing behind; the
 * setting has to be in place before the Fixture is built.
 */
#include "Safety/Fixture.h"
#include "Safety/SafetyError.h"
#include "Support/PathText.h"
#include "Support/ThrowawayTree.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace velmora {
namespace {

namespace fs = std::filesystem;

TEST(SelfTestSandbox, BuildsAFakeHomeWithEveryPlaceAndTheSixSamples) {
    // Declared outside the inner block, so the path is still known once the fixture is gone.
    std::string root;
    {
        Fixture fixture;
        root = fixture.root();
        EXPECT_TRUE(lastPathComponent(root).starts_with("Velmora-test-"));
        // The root must already be free of symbolic links, so the paths built from it match
        // resolved ones.
        EXPECT_EQ(fs::canonical(root).string(), root);
        EXPECT_EQ(fixture.home(), root + "/home");
        EXPECT_EQ(fixture.applications(), root + "/Applications");
        EXPECT_EQ(fixture.dataDir(), root + "/home/Library/Application Support/Velmora");
        EXPECT_EQ(fixture.trash(), root + "/home/.Trash");
        EXPECT_TRUE(fs::is_directory(fixture.applications()));

        for (const std::string& zone : PathGuard::zoneNames()) EXPECT_TRUE(fs::is_directory(fixture.path(zone))) << zone;
        // Places that end in .json or .plist stand for files and are not created; the others must
        // exist.
        for (const std::string& place : PathGuard::protectedHome()) {
            const bool file = place.ends_with(".json") || place.ends_with(".plist");
            EXPECT_EQ(fs::exists(fixture.path(place)), !file) << place;
        }

        // Sizes are in bytes, not letters: neúplné has 7 letters, two of them two bytes long in
        // UTF-8, which gives 9. A null text marks the large sample, whose content is compared
        // after the loop.
        const struct {
            const char* path;
            std::uintmax_t bytes;
            const char* text;
        } samples[] = {
            {"Library/Caches/com.example.app/data.bin", 50'000, nullptr},
            {"Library/Caches/com.example.app/sub/more.bin", 4, "more"},
            {"Library/Logs/Example/app.log", 3, "log"},
            {"Downloads/film.crdownload", 9, "neúplné"},
            {"Downloads/instalace.dmg", 3, "dmg"},
            {"Documents/smlouva.pdf", 11, "důležité"},
        };
        for (const auto& sample : samples) {
            EXPECT_EQ(fs::file_size(fixture.path(sample.path)), sample.bytes) << sample.path;
            if (sample.text) {
                EXPECT_EQ(test::readWholeFile(fixture.path(sample.path)), sample.text) << sample.path;
            }
        }
        EXPECT_EQ(test::readWholeFile(fixture.path("Library/Caches/com.example.app/data.bin")), std::string(50'000, 'x'));

        fixture.cleanUp();
        EXPECT_FALSE(fs::exists(root));
        fixture.cleanUp();  // nothing left, nothing visible
        // Puts the folder back after two clean-ups, so the check after the block shows that the
        // destructor removes what is there even when cleanUp() has already run.
        fs::create_directories(root);
    }
    EXPECT_FALSE(fs::exists(root)) << "the sandbox goes with the object";
}

TEST(SelfTestSandbox, HandsOutAGuardAndEnginesThatStayInside) {
    Fixture fixture;
    const PathGuard guard = fixture.pathGuard();
    // A false result means the guard refuses the path, a true one that it may be cleaned.
    EXPECT_FALSE(guard.check(fixture.path("Documents/smlouva.pdf")));
    EXPECT_TRUE(guard.check(fixture.path("Library/Caches/com.example.app")));
    EXPECT_TRUE(guard.check(fixture.path("Downloads/instalace.dmg")));
    // The guard above allowed this same path, so only the list passed here can turn the answer to
    // a refusal.
    EXPECT_FALSE(fixture.pathGuard({fixture.path("Downloads/instalace.dmg")}).check(fixture.path("Downloads/instalace.dmg")))
        << "the never-delete list reaches the guard";

    const std::vector<CleanupRequest> requests{
        {fixture.path("Library/Caches/com.example.app"), "test", Destination::quarantine, std::nullopt},
        {fixture.path("Downloads/instalace.dmg"), "test", Destination::trash, std::nullopt},
    };
    // A dry-run core still plans both items but throws on execution. The live run below uses the
    // same samples, so it also needs them to be still in place.
    auto dry = fixture.core(Mode::dryRunOnly);
    const CleanupPlan dryPlan = dry->prepare(requests);
    EXPECT_EQ(dryPlan.items.size(), 2u);
    EXPECT_THROW((void)dry->execute(dryPlan, false), SafetyError);

    auto live = fixture.core(Mode::live);
    EXPECT_EQ(live->quarantineRoot(), fixture.dataDir() + "/Quarantine");
    const auto results = live->execute(live->prepare(requests), false);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_FALSE(results[0].error);
    EXPECT_FALSE(results[1].error);
    // A quarantined item keeps its own name inside a folder named after its record's id.
    EXPECT_TRUE(fs::exists(live->quarantineRoot() + "/" + results[0].id.text() + "/com.example.app"));
    std::vector<std::string> trashed;
    for (const auto& entry : fs::directory_iterator(fixture.trash())) trashed.push_back(entry.path().filename());
    ASSERT_EQ(trashed.size(), 1u);
    // A trashed item is named by a 36-character prefix, a hyphen and its old name: 36 + 1 + 13 =
    // 50 characters here.
    EXPECT_EQ(trashed[0].size(), 36 + 1 + std::string("instalace.dmg").size());
    EXPECT_TRUE(trashed[0].ends_with("-instalace.dmg"));
    EXPECT_EQ(live->log().records().size(), 4u);
    EXPECT_TRUE(fs::exists(fixture.dataDir() + "/operations.jsonl"));
}

// The temporary folder as TMPDIR names it, for one test; the old value comes back.
class TemporaryFolderSetting {
public:
    // The environment belongs to the whole process, so the change reaches all code that reads
    // TMPDIR while this object lives.
    explicit TemporaryFolderSetting(const std::string& folder) {
        // Copied before the change, because setenv may invalidate the pointer that getenv
        // returned.
        if (const char* old = std::getenv("TMPDIR")) m_old = old;
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TemporaryFolderSetting() {
        if (m_old)
            ::setenv("TMPDIR", m_old->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    // A copy would put the old value back a second time, possibly while another setting is in
    // force.
    TemporaryFolderSetting(const TemporaryFolderSetting&) = delete;
    TemporaryFolderSetting& operator=(const TemporaryFolderSetting&) = delete;

private:
    // Empty when TMPDIR was not set at all, which differs from being set to an empty text: the
    // destructor then removes the variable.
    std::optional<std::string> m_old;
};

// The folder comes from a function rather than a fixed text because the scratch tree exists only
// once the test runs.
struct ProtectedTemporaryCase {
    const char* rule;
    // The temporary folder to use, made under `scratch`; empty to skip.
    std::string (*folder)(const fs::path& scratch);
    const char* place;  // the protected place the message must name
};

void PrintTo(const ProtectedTemporaryCase& c, std::ostream* os) { *os << c.rule; }

class ProtectedTemporaryFolder : public test::ThrowawayTree,
                                 public ::testing::WithParamInterface<ProtectedTemporaryCase> {};

TEST_P(ProtectedTemporaryFolder, RefusesToBuildAndSaysWhereAndWhy) {
    const std::string folder = GetParam().folder(m_root);
    if (folder.empty()) GTEST_SKIP() << "this machine has no such folder to write in";
    // Lists the sandboxes already in the folder. A shared place such as /dev/shm may hold some
    // from other runs, so the test compares before and after instead of expecting none.
    const auto sandboxes = [&folder] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().starts_with("Velmora-test-")) names.push_back(entry.path());
        return names;
    };
    const std::vector<std::string> before = sandboxes();
    const TemporaryFolderSetting setting(folder);

    try {
        Fixture fixture;
        ADD_FAILURE() << "built a sandbox at " << fixture.root();
    } catch (const SafetyError& error) {
        EXPECT_EQ(error.kind(), SafetyError::Kind::system);
        const std::string text = error.explanation();
        // The message names the resolved folder: for the link case that is /dev/shm, not the link
        // under the scratch tree.
        EXPECT_TRUE(text.starts_with("Dočasná složka „" + fs::canonical(folder).string() + "“")) << text;
        EXPECT_NE(text.find(GetParam().place), std::string::npos) << text;
    }
    // No Fixture object came into being, so nothing in this test cleans up; whatever was made
    // before the refusal must be removed on the way out.
    EXPECT_EQ(sandboxes(), before) << "nothing of the sandbox is left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ProtectedTemporaryFolder,
    ::testing::Values(
        ProtectedTemporaryCase{"insideAProtectedPackage",
                               [](const fs::path& scratch) {
                                   fs::create_directories(scratch / "Login.keychain");
                                   return (scratch / "Login.keychain").string();
                               },
                               "Login.keychain"},
        ProtectedTemporaryCase{"sharedMemoryUnderDev",
                               [](const fs::path&) {
                                   // An empty result makes the test skip itself where /dev/shm is
                                   // absent or not writable.
                                   return ::access("/dev/shm", W_OK) == 0 ? std::string("/dev/shm") : std::string();
                               },
                               "Chráněno: /dev"},
        ProtectedTemporaryCase{"linkIntoAProtectedPlace",
                               [](const fs::path& scratch) {
                                   if (::access("/dev/shm", W_OK) != 0) return std::string();
                                   // The link's own path lies in the scratch tree and names
                                   // nothing protected; only following it leads to /dev.
                                   fs::create_directory_symlink("/dev/shm", scratch / "tmp");
                                   return (scratch / "tmp").string();
                               },
                               "Chráněno: /dev"}),
    [](const auto& info) { return std::string(info.param.rule); });

} // namespace
} // namespace velmora
