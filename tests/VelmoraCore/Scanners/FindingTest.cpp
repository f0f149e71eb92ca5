/*
 * Checks which entries of a finding's mustBeClosed list the running programs hold up, and that its
 * id, name and cleanup request follow from its own fields. Each table row fills one finding, hands
 * the running identifiers to blockers() and compares the returned list, order included.
 */
#include "Scanners/Finding.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct BlockCase {
    std::vector<std::string> mustBeClosed;
    std::vector<std::string> running;
    std::vector<std::string> blocked;
    const char* rule;
};

void PrintTo(const BlockCase& c, std::ostream* out) { *out << c.rule; }

class Blockers : public ::testing::TestWithParam<BlockCase> {};

TEST_P(Blockers, MatchWholeIdentifierSteps) {
    const BlockCase& c = GetParam();
    Finding finding;
    finding.mustBeClosed = c.mustBeClosed;
    // Identifiers match step by step between the dots, in either direction: a running
    // com.example.app.agent or com.example blocks com.example.app, while com.example.application
    // does not, because its third step differs. The result holds entries of mustBeClosed, never
    // the running identifier that blocked them.
    EXPECT_EQ(finding.blockers({c.running.begin(), c.running.end()}), c.blocked) << c.rule;
}

using Ids = std::vector<std::string>;

INSTANTIATE_TEST_SUITE_P(Rules, Blockers, ::testing::Values(
    BlockCase{{"com.example.app"}, {"com.example.app"}, {"com.example.app"}, "the same identifier"},
    BlockCase{{"com.example.app"}, {"com.example.app.agent"}, {"com.example.app"}, "a component of the app"},
    BlockCase{{"com.example.app"}, {"com.example"}, {"com.example.app"}, "the family above it"},
    BlockCase{{"com.example.app"}, {"com.example.application"}, {}, "no partial step"},
    BlockCase{{"com.example.app"}, {"COM.EXAMPLE.APP"}, {}, "letter case counts"},
    BlockCase{{"com.example.app"}, {}, {}, "nothing runs"},
    BlockCase{{"com.example.app.savedState"}, {"com.example.app"}, {"com.example.app.savedState"},
              "a saved state is blocked by its app"},
    BlockCase{{"b.x.y", "a.x.y", "b.x.y", "c.x.y"}, {"b.x.y", "a.x"}, {"b.x.y", "a.x.y", "b.x.y"},
              "in mustBeClosed order, repeats kept"},
    BlockCase{{"cz.caf\xC3\xA9.app"}, {"cz.cafe\xCC\x81.app"}, {"cz.caf\xC3\xA9.app"},
              "canonically equivalent identifiers are equal"}));

TEST(Finding, NameAndRequest) {
    Finding finding;
    finding.path = "/Users/ann/Library/Caches/com.example.app";
    finding.why = "Mezipaměť aplikace";
    finding.destination = Destination::trash;
    EXPECT_EQ(finding.id(), finding.path);
    EXPECT_EQ(finding.name(), "com.example.app");
    // The request takes over path, why and destination unchanged; its last field stays empty for a
    // finding built this way.
    EXPECT_EQ(finding.request(), (CleanupRequest{finding.path, "Mezipaměť aplikace", Destination::trash, std::nullopt}));
}

} // namespace
} // namespace velmora
