#include "Safety/Fixture.h"
#include "Safety/SafetyError.h"
#include "Support/PathText.h"
#include "Support/ThrowawayTree.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace velmora {
namespace {

namespace fs = std::filesystem;

TEST(SelfTestSandbox, BuildsAFakeHomeWithEveryPlaceAndTheSixSamples) {
    std::string root;
    {
        Fixture fixture;
        root = fixture.root();
        EXPECT_TRUE(lastPathComponent(root).starts_with("Velmora-test-"));
        EXPECT_EQ(fs::canonical(root).string(), root);
        EXPECT_EQ(fixture.home(), root + "/home");
        EXPECT_EQ(fixture.applications(), root + "/Applications");
        EXPECT_EQ(fixture.dataDir(), root + "/home/Library/Application Support/Velmora");
        EXPECT_EQ(fixture.trash(), root + "/home/.Trash");
        EXPECT_TRUE(fs::is_directory(fixture.applications()));

        for (const std::string& zone : PathGuard::zoneNames()) EXPECT_TRUE(fs::is_directory(fixture.path(zone))) << zone;
        for (const std::string& place : PathGuard::protectedHome()) {
            const bool file = place.ends_with(".json") || place.ends_with(".plist");
            EXPECT_EQ(fs::exists(fixture.path(place)), !file) << place;
        }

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
        fs::create_directories(root);
    }
    EXPECT_FALSE(fs::exists(root)) << "the sandbox goes with the object";
}

TEST(SelfTestSandbox, HandsOutAGuardAndEnginesThatStayInside) {
    Fixture fixture;
    const PathGuard guard = fixture.pathGuard();
    EXPECT_FALSE(guard.check(fixture.path("Documents/smlouva.pdf")));
    EXPECT_TRUE(guard.check(fixture.path("Library/Caches/com.example.app")));
    EXPECT_TRUE(guard.check(fixture.path("Downloads/instalace.dmg")));
    EXPECT_FALSE(fixture.pathGuard({fixture.path("Downloads/instalace.dmg")}).check(fixture.path("Downloads/instalace.dmg")))
        << "the never-delete list reaches the guard";

    const std::vector<CleanupRequest> requests{
        {fixture.path("Library/Caches/com.example.app"), "test", Destination::quarantine, std::nullopt},
        {fixture.path("Downloads/instalace.dmg"), "test", Destination::trash, std::nullopt},
    };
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
    EXPECT_TRUE(fs::exists(live->quarantineRoot() + "/" + results[0].id.text() + "/com.example.app"));
    std::vector<std::string> trashed;
    for (const auto& entry : fs::directory_iterator(fixture.trash())) trashed.push_back(entry.path().filename());
    ASSERT_EQ(trashed.size(), 1u);
    EXPECT_EQ(trashed[0].size(), 36 + 1 + std::string("instalace.dmg").size());
    EXPECT_TRUE(trashed[0].ends_with("-instalace.dmg"));
    EXPECT_EQ(live->log().records().size(), 4u);
    EXPECT_TRUE(fs::exists(fixture.dataDir() + "/operations.jsonl"));
}

} // namespace
} // namespace velmora
