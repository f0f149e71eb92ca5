/*
 * Pins the code-signing requirement text and the helper's fixed names. The expected texts are
 * written out in full, not built from the constants under test, so a change to a constant or a
 * clause shows up as a failure.
 */
#include "System/HelperIdentity.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(HelperIdentity, RequirementText) {
    EXPECT_EQ(HelperIdentity::requirement(HelperIdentity::app),
              "identifier \"com.sorvanto.app\" and anchor apple generic and certificate leaf[subject.OU] = "
              "\"7QK2W4ZT1R\" and certificate 1[field.1.2.840.113635.100.6.2.6] exists and certificate "
              "leaf[field.1.2.840.113635.100.6.1.13] exists");
    // Even an empty identifier keeps every other clause, so the anchor, team and certificate
    // conditions do not depend on the argument.
    EXPECT_EQ(HelperIdentity::requirement(""),
              "identifier \"\" and anchor apple generic and certificate leaf[subject.OU] = \"7QK2W4ZT1R\" and "
              "certificate 1[field.1.2.840.113635.100.6.2.6] exists and certificate "
              "leaf[field.1.2.840.113635.100.6.1.13] exists");
    // Inserted as it is, without escaping.
    EXPECT_TRUE(HelperIdentity::requirement("a\"b").starts_with("identifier \"a\"b\" and anchor"));
}

TEST(HelperIdentity, Constants) {
    EXPECT_EQ(HelperIdentity::version, "4");
    EXPECT_EQ(HelperIdentity::team.size(), 10u);
    // The helper's name extends the app's, and the plist name extends the helper's.
    EXPECT_EQ(HelperIdentity::helper, "com.sorvanto.app.helper");
    EXPECT_EQ(HelperIdentity::plist, "com.sorvanto.app.helper.plist");
}

} // namespace
} // namespace velmora
