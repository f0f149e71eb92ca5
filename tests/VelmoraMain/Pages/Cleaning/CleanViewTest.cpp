// The cleaning page: categories by total, blocked rows, "Označit vše" and
// the Trash section's buttons.
#include "Model/Model.h"
#include "Pages/Cleaning/CleanView.h"
#include "VelmoraMain/Doubles/TestFacilities.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace velmora {
namespace {

Finding finding(const std::string& path, const std::string& category, std::int64_t bytes,
                std::vector<std::string> owners = {}) {
    Finding result;
    result.path = path;
    result.category = category;
    result.level = Level::safe;
    result.measurement.bytes = bytes;
    result.mustBeClosed = std::move(owners);
    return result;
}

TEST(CleanPage, CategoriesComeLargestTotalFirst) {
    const std::vector<Finding> findings{finding("/a", "Malé", 900), finding("/b", "Velké", 600),
                                        finding("/c", "Velké", 600), finding("/d", "Malé", 200)};
    EXPECT_EQ(CleanView::categories(findings), (std::vector<std::string>{"Velké", "Malé"}));
}

TEST(CleanPage, BlockedRowsCannotBeTickedAndSelectAllSkipsThem) {
    test::TestFacilities doubles;
    RunningApplication slack;
    slack.pid = 9;
    slack.name = "Slack";
    slack.bundleIdentifier = "com.tinyspeck.slackmacgap";
    doubles.workspace->running = {slack};
    Model model(nullptr, doubles.facilities("/nonexistent/home"));
    model.refreshRunning();
    model.setFindings({finding("/h/free", "Mezipaměti", 100),
                       finding("/h/slack", "Mezipaměti", 50, {"com.tinyspeck.slackmacgap"})});
    model.setSelected({"/h/slack", "/h/stale"});
    model.setTrash(TrashPlan{});
    model.setScanned(true);
    CleanView view(model);

    QCheckBox* blocked = nullptr;
    for (QCheckBox* tick : view.findChildren<QCheckBox*>("tick"))
        if (tick->property("path") == "/h/slack") blocked = tick;
    ASSERT_NE(blocked, nullptr);
    EXPECT_FALSE(blocked->isEnabled());
    EXPECT_EQ(view.selectedBytes(), 50) << "a stale path adds nothing";

    auto* selectAll = view.findChild<QCheckBox*>("selectAll");
    ASSERT_NE(selectAll, nullptr);
    EXPECT_FALSE(selectAll->isChecked());
    QTest::mouseClick(selectAll, Qt::LeftButton);
    EXPECT_EQ(model.selected(), Model::Paths{"/h/free"}) << "the selection is replaced, the blocked one unticked";
    EXPECT_TRUE(selectAll->isChecked());
    QTest::mouseClick(selectAll, Qt::LeftButton);
    EXPECT_TRUE(model.selected().empty());

    auto* empty = view.findChild<QPushButton*>("emptyTrash");
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(empty->isEnabled()) << "an empty Trash plan cannot be emptied";
    auto* open = view.findChild<QPushButton*>("openTrash");
    ASSERT_NE(open, nullptr);
    QTest::mouseClick(open, Qt::LeftButton);
    EXPECT_EQ(doubles.workspace->calls, std::vector<std::string>{"open file:///nonexistent/home/.Trash"});
}

} // namespace
} // namespace velmora
