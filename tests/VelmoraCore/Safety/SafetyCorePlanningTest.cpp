/*
 * Builds small batches of cleanup requests by hand and checks what the engine's prepare makes of
 * them: the paths planned, the paths refused and the bytes counted. Files are made in the sandbox
 * or come with it, and hard links give one file a second name where a test needs it. Most checks
 * stop at the plan, which moves nothing, so one engine can plan the same files several times. Two
 * tests go on to execute, one to compare the journal with the plan and one to show that a plan
 * runs once.
 */
#include "EngineSandbox.h"

#include "Files/FileHash.h"

#include <filesystem>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::EngineSandbox;

class Planning : public EngineSandbox {
protected:
    // Keeps the plan's own order, so comparing the result with a list checks the order as well as
    // the paths.
    std::vector<std::string> plannedPaths(const CleanupPlan& plan) {
        std::vector<std::string> out;
        for (const PlanItem& item : plan.items) out.push_back(item.approved.path);
        return out;
    }
};

TEST_F(Planning, FoldsNestedRequestsIntoTheOuterItem) {
    const std::string folder = path("Library/Caches/com.example.app");
    const std::string inner = path("Library/Caches/com.example.app/data.bin");
    const std::string log = path("Library/Logs/Example/app.log");
    struct Case {
        const char* rule;
        std::vector<std::string> requests;
        std::vector<std::string> planned;
    };
    // The outer item stands at its own turn, not at that of the entry it replaces: from inner,
    // log, folder, the folder drops inner and goes after log, giving log, folder.
    const Case cases[] = {
        {"an entry, then its folder: only the folder", {inner, folder}, {folder}},
        {"a folder, then an entry inside it: only the folder", {folder, inner}, {folder}},
        {"unrelated items keep request order", {log, inner}, {log, inner}},
        {"a folder replaces inner items wherever they stood", {inner, log, folder}, {log, folder}},
        {"the same path twice is one item", {log, log}, {log}},
        {"doubled slashes name the same item", {log, path("Library/Logs//Example/app.log")}, {log}},
    };
    auto engine = core();
    for (const Case& c : cases) {
        std::vector<CleanupRequest> requests;
        for (const auto& p : c.requests) requests.push_back(request(p));
        const CleanupPlan plan = engine->prepare(requests);
        EXPECT_EQ(plannedPaths(plan), c.planned) << c.rule;
        // A folded request is covered by another item, so it must not turn up as a refusal either.
        EXPECT_TRUE(plan.refused.empty()) << c.rule;
    }
}

TEST_F(Planning, SpellingsOfOneItemInCaseOrCompositionAreOneItem) {
    // Two names of one file: the second spelling differs only in case, or in NFC versus NFD.
    struct Case {
        const char* rule;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {"letter case", "Downloads/Report.pdf", "Downloads/report.PDF"},
        {"composition", "Downloads/Caf\xC3\xA9.txt", "Downloads/Cafe\xCC\x81.txt"},
    };
    auto engine = core();
    for (const Case& c : cases) {
        const std::string first = fixture->write(c.first, "same item");
        // Where the file system tells the two spellings apart, the second needs an entry of its
        // own, or its request would be refused as missing instead of folded.
        fs::create_hard_link(first, path(c.second));
        const CleanupPlan plan = engine->prepare({request(first), request(path(c.second))});
        ASSERT_EQ(plan.items.size(), 1u) << c.rule;
        // The spelling asked for first is the one the plan keeps.
        EXPECT_EQ(plan.items[0].approved.path, first) << c.rule;
        EXPECT_TRUE(plan.refused.empty()) << c.rule;
    }
}

TEST_F(Planning, RefusesTheLastCopyOfADuplicate) {
    const std::string keep = fixture->write("Downloads/Kept/photo.jpg", "photo");
    const std::string copy = fixture->write("Downloads/photo kopie.jpg", "photo");
    const std::string other = fixture->write("Downloads/other.txt", "other");
    // The proof names the kept copy in three ways: by path, by file identity and by content
    // digest. The path finds it inside a planned folder, the identity under another name.
    const TwinProof proof{keep, fileInfo(keep)->identity, fileHash(keep, std::nullopt)->digest};
    auto engine = core();

    const CleanupPlan kept = engine->prepare({request(copy, Destination::quarantine, proof)});
    EXPECT_EQ(kept.items.size(), 1u) << "a kept copy that stays lets the duplicate go";

    // The duplicate comes before the folder that holds its kept copy, so the refusal depends on
    // the whole list and not just on the requests read so far. The unrelated file shows that the
    // rest of the plan stands.
    const CleanupPlan inside = engine->prepare(
        {request(copy, Destination::quarantine, proof), request(path("Downloads/Kept")), request(other)});
    EXPECT_EQ(plannedPaths(inside), (std::vector<std::string>{path("Downloads/Kept"), other}));
    ASSERT_EQ(inside.refused.size(), 1u);
    EXPECT_EQ(inside.refused[0].path, copy);
    EXPECT_EQ(inside.refused[0].refusal, Refusal::lastCopy());

    // The kept copy planned under another name (a hard link) is found by identity.
    fs::create_hard_link(keep, path("Downloads/alias.jpg"));
    const CleanupPlan alias =
        engine->prepare({request(path("Downloads/alias.jpg")), request(copy, Destination::quarantine, proof)});
    EXPECT_EQ(plannedPaths(alias), (std::vector<std::string>{path("Downloads/alias.jpg")}));
    ASSERT_EQ(alias.refused.size(), 1u);
    EXPECT_EQ(alias.refused[0].refusal, Refusal::lastCopy());
}

// Moving a copy of a duplicate frees its space only when no other name
// keeps its data: the plan, and the journal after it, count such a copy as
// nothing. Any other item is measured as it is.
TEST_F(Planning, ADuplicateThatKeepsAnotherNameFreesNothing) {
    // All copies share this content, so the one digest in the proof fits both duplicates.
    const std::string content(200'000, 'p');
    const std::string keep = fixture->write("Downloads/Kept/photo.jpg", content);
    const std::string single = fixture->write("Downloads/photo kopie.jpg", content);
    const std::string linked = fixture->write("Downloads/photo 2.jpg", content);
    fs::create_directories(path("Downloads/Elsewhere"));
    // No request covers this second name, so it goes on holding the data after the other name is
    // moved.
    fs::create_hard_link(linked, path("Downloads/Elsewhere/photo 2.jpg"));
    const TwinProof proof{keep, fileInfo(keep)->identity, fileHash(keep, std::nullopt)->digest};
    auto engine = core();

    const CleanupPlan plan = engine->prepare({request(single, Destination::quarantine, proof),
                                              request(linked, Destination::quarantine, proof)});
    ASSERT_EQ(plan.items.size(), 2u);
    // The measure is allocated space, not length: with 4096-byte blocks, 200,000 bytes take 49
    // blocks, or 200,704 bytes.
    EXPECT_EQ(plan.items[0].measurement.bytes, fileInfo(single)->allocatedBytes);
    EXPECT_EQ(plan.items[1].measurement.bytes, 0) << "the other name keeps its data";
    // The item still counts as one file; only its bytes drop to zero.
    EXPECT_EQ(plan.items[1].measurement.files, 1);
    // This must be read before execute, which moves the file away from this path.
    EXPECT_EQ(plan.bytes(), fileInfo(single)->allocatedBytes);
    const std::vector<ItemResult> results = engine->execute(plan, false);
    ASSERT_EQ(results.size(), 2u);
    ASSERT_FALSE(results[1].error);
    // Results follow the plan's order, so index 1 is the linked duplicate.
    const std::optional<LogRecord> moved = latest(*engine, results[1].id);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->bytes, 0) << "the journal records what the move freed";

    const std::string alias = fixture->write("Downloads/alias.bin", content);
    fs::create_hard_link(alias, path("Downloads/Elsewhere/alias.bin"));
    // This file also has a second name, but its request carries no proof, so the full size counts.
    EXPECT_EQ(engine->prepare({request(alias)}).bytes(), fileInfo(alias)->allocatedBytes)
        << "an item that is no duplicate is measured as it stands";
}

TEST_F(Planning, ReportsRefusalsInRequestOrderAndMeasuresItems) {
    auto engine = core();
    // Refusals and items are separate lists: the first and third requests become refusals 0 and 1,
    // and the second becomes item 0.
    const CleanupPlan plan = engine->prepare({request(path("Documents/smlouva.pdf")),
                                              request(path("Library/Caches/com.example.app")),
                                              request(path("Downloads/missing"))});
    ASSERT_EQ(plan.refused.size(), 2u);
    EXPECT_EQ(plan.refused[0].path, path("Documents/smlouva.pdf"));
    EXPECT_EQ(plan.refused[0].refusal.kind(), Refusal::Kind::protected_);
    EXPECT_EQ(plan.refused[1].refusal, Refusal::missing());
    ASSERT_EQ(plan.items.size(), 1u);
    EXPECT_EQ(plan.items[0].measurement.files, 2);
    // A lower bound, since allocation in whole blocks can exceed the files' length.
    EXPECT_GE(plan.items[0].measurement.bytes, 50'000);
    EXPECT_EQ(plan.bytes(), plan.items[0].measurement.bytes);
    EXPECT_TRUE(engine->log().records().empty()) << "planning journals nothing";

    const CleanupPlan empty = engine->prepare({});
    EXPECT_TRUE(empty.items.empty() && empty.refused.empty());
    EXPECT_TRUE(engine->execute(empty, false).empty()) << "an empty plan is still open, once";
    // The first execute used the plan up although it had nothing to move, so the same plan throws
    // now instead of giving another empty list.
    EXPECT_THROW((void)engine->execute(empty, false), SafetyError);
}

} // namespace
} // namespace velmora
