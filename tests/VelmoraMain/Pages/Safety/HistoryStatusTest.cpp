// The history's status line for an item whose permanent deletion began and
// stopped: still stored, but no longer whole, in either place.
#include "Model/Model.h"
#include "Pages/Safety/HistoryStatus.h"
#include "Safety/OperationLog.h"
#include "VelmoraMain/Doubles/TestFacilities.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace velmora {
namespace {

namespace fs = std::filesystem;

struct InterruptedCase {
    const char* rule;
    const char* relative;
    Destination destination;
    const char* text;
};

void PrintTo(const InterruptedCase& c, std::ostream* os) { *os << c.rule; }

class InterruptedPurgeStatus : public ::testing::TestWithParam<InterruptedCase> {};

TEST_P(InterruptedPurgeStatus, SaysTheStoredItemIsIncomplete) {
    const InterruptedCase& c = GetParam();
    auto fixture = std::make_shared<Fixture>();
    fixture->write(std::string(c.relative) + "/a.bin", "a");
    fixture->write(std::string(c.relative) + "/b.bin", "b");
    test::TestFacilities doubles;
    Model model(fixture, doubles.facilities());
    auto core = model.makeCore();
    const CleanupPlan plan = core->prepare({{fixture->path(c.relative), "Test", c.destination, std::nullopt}});
    ASSERT_EQ(plan.items.size(), 1u);
    ASSERT_FALSE(core->execute(plan, false).at(0).error);
    LogRecord record = core->log().current().at(0);
    ASSERT_EQ(historyStatus(record).indexOf(QStringLiteral("neúplné")), -1) << "a whole item is not called incomplete";

    record.message = "Trvalé mazání zahájeno";
    OperationLog(core->log().path()).append(record);
    fs::remove(*record.storedPath + "/a.bin");

    EXPECT_EQ(historyStatus(core->log().current().at(0)), QString::fromUtf8(c.text));
}

INSTANTIATE_TEST_SUITE_P(
    BothPlaces, InterruptedPurgeStatus,
    ::testing::Values(InterruptedCase{"quarantine", "Library/Caches/com.example.big", Destination::quarantine,
                                      "v karanténě, neúplné: trvalé mazání bylo přerušeno"},
                      InterruptedCase{"trash", "Downloads/Fotky", Destination::trash,
                                      "v koši, neúplné: trvalé mazání bylo přerušeno"}),
    [](const auto& info) { return std::string(info.param.rule); });

} // namespace
} // namespace velmora
