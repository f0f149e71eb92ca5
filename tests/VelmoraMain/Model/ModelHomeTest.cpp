// The app's one home: a Model given a home that is not the account's moves
// an uninstall's items into that home's Trash, lists them in the Trash plan
// it empties, and puts them back from there.
#include "Model/Model.h"
#include "Platform/UserHome.h"
#include "Support/ThrowawayTree.h"
#include "VelmoraMain/Doubles/PlantedApps.h"
#include "VelmoraMain/Doubles/TestFacilities.h"
#include "VelmoraMain/Doubles/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Plants an application and its preferences file in a temporary folder, hands that folder to a
// Model as its home, and drives an uninstall and a restore through the Model's public calls. The
// order counts: the related file is set and selected before uninstall(), the plan is confirmed
// before it is executed, and the record given to restore() comes from the history that the
// execution filled. Each stage is checked twice, in what the Model reports and in what lies on the
// disk.
class ChosenHome : public test::ThrowawayTree {};

TEST_F(ChosenHome, AnUninstallGoesToThatHomesTrashAndComesBackFromIt) {
    const std::string home = path("home");
    fs::create_directories(home);
    // Were the two homes the same folder, a Model that ignored the home it was given would pass as
    // well.
    ASSERT_NE(chooseHome(nullptr).value_or(""), home) << "the account's home is another folder";
    const std::string bundle = test::plantApp(home + "/Applications", "Tool", "com.example.tool");
    const std::string prefs = write("home/Library/Preferences/com.example.tool.plist", "prefs");
    test::TestFacilities doubles;
    Model model(nullptr, doubles.facilities(home));

    InstalledApp app;
    app.path = bundle;
    app.name = "Tool";
    app.bundleId = "com.example.tool";
    RelatedFile file;
    file.path = prefs;
    file.certain = true;
    model.setRelated({file});
    // The selection goes by path, so it has to repeat the path of the file set above; with the
    // bundle it makes the two items counted below.
    model.setSelectedRelated({prefs});
    test::waitFor(model.uninstall(app));
    ASSERT_TRUE(model.confirmPlan()) << model.error().value_or(QString()).toStdString();
    ASSERT_EQ(model.plan()->items.size(), 2u);
    test::waitFor(model.executePlan(*model.plan()));

    EXPECT_EQ(model.error(), std::nullopt);
    EXPECT_EQ(model.message(), QStringLiteral("Hotovo: 2 položek."));
    EXPECT_TRUE(fs::exists(home + "/.Trash/Tool.app/Contents/Info.plist"));
    EXPECT_EQ(test::readWholeFile(home + "/.Trash/com.example.tool.plist"), "prefs");
    ASSERT_TRUE(model.trash().has_value()) << "the scan after the cleanup planned the Trash";
    std::vector<std::string> planned;
    for (const TrashItem& item : model.trash()->items) planned.push_back(item.path);
    // The plan's order is not under test. Sorted by bytes, "Tool.app" comes before
    // "com.example.tool.plist", because a capital T (0x54) is less than a small c (0x63).
    std::ranges::sort(planned);
    EXPECT_EQ(planned, (std::vector<std::string>{home + "/.Trash/Tool.app", home + "/.Trash/com.example.tool.plist"}))
        << "the Trash the page shows and empties is the same one";

    // The preferences file has a record of its own, so the bundle's is picked by the place it came
    // from.
    const auto record = std::ranges::find(model.history(), bundle, &LogRecord::originalPath);
    ASSERT_NE(record, model.history().end());
    test::waitFor(model.restore(*record));
    EXPECT_EQ(model.message(), QStringLiteral("Obnoveno.")) << model.error().value_or(QString()).toStdString();
    EXPECT_TRUE(fs::exists(bundle + "/Contents/Info.plist"));
    EXPECT_FALSE(fs::exists(home + "/.Trash/Tool.app"));
}

} // namespace
} // namespace velmora
