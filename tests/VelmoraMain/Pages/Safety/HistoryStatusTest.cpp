// The history's status line for an item whose permanent deletion was
// journalled and stopped: incomplete once a folder's deletion really began,
// still whole, as any stored item, while it was not yet reached, and a file
// stopped after its first step, the rename to its remains' name.
#include "Model/Model.h"
#include "Pages/Safety/HistoryStatus.h"
#include "Support/StoppedPurge.h"
#include "VelmoraMain/Doubles/TestFacilities.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct InterruptedCase {
    const char* rule;
    const char* relative;
    bool folder;  // the item: a folder of two files, else one file
    Destination destination;
    // The durable step of the purge after which it stops: 1 is the journal's
    // note that the purge began, 2 the item's own first step.
    int stoppedAfter;
    const char* text;
};

void PrintTo(const InterruptedCase& c, std::ostream* os) { *os << c.rule; }

class InterruptedPurgeStatus : public ::testing::TestWithParam<InterruptedCase> {};

TEST_P(InterruptedPurgeStatus, SaysIncompleteOnlyOnceTheDeletionBegan) {
    const InterruptedCase& c = GetParam();
    auto fixture = std::make_shared<Fixture>();
    if (c.folder) {
        fixture->write(std::string(c.relative) + "/a.bin", "a");
        fixture->write(std::string(c.relative) + "/b.bin", "b");
    } else {
        fixture->write(c.relative, "a");
    }
    test::TestFacilities doubles;
    Model model(fixture, doubles.facilities());
    auto core = model.makeCore();
    const CleanupPlan plan = core->prepare({{fixture->path(c.relative), "Test", c.destination, std::nullopt}});
    ASSERT_EQ(plan.items.size(), 1u);
    ASSERT_FALSE(core->execute(plan, false).at(0).error);
    const LogRecord record = core->log().current().at(0);
    ASSERT_EQ(historyStatus(record).indexOf(QStringLiteral("neúplné")), -1) << "a whole item is not called incomplete";

    EXPECT_EQ(test::purgeStoppedAfter(*core, {record.id}, c.stoppedAfter), 1);

    const LogRecord now = core->log().current().at(0);
    ASSERT_EQ(now.message, "Trvalé mazání zahájeno");
    EXPECT_EQ(historyStatus(now), QString::fromUtf8(c.text));
}

INSTANTIATE_TEST_SUITE_P(
    BothPlaces, InterruptedPurgeStatus,
    ::testing::Values(InterruptedCase{"quarantineDeletionBegan", "Library/Caches/com.example.big", true,
                                      Destination::quarantine, 2,
                                      "v karanténě, neúplné: trvalé mazání bylo přerušeno"},
                      InterruptedCase{"trashDeletionBegan", "Downloads/Fotky", true, Destination::trash, 2,
                                      "v koši, neúplné: trvalé mazání bylo přerušeno"},
                      InterruptedCase{"quarantineNotYetReached", "Library/Caches/com.example.big", true,
                                      Destination::quarantine, 1, "v karanténě"},
                      InterruptedCase{"trashNotYetReached", "Downloads/Fotky", true, Destination::trash, 1, "v koši"},
                      InterruptedCase{"quarantineFileRenamedToItsRemains", "Downloads/instalace.dmg", false,
                                      Destination::quarantine, 2, "v karanténě"},
                      InterruptedCase{"trashFileRenamedToItsRemains", "Downloads/zpráva.txt", false,
                                      Destination::trash, 2, "v koši"}),
    [](const auto& info) { return std::string(info.param.rule); });

} // namespace
} // namespace velmora
