/*
 * Pins the own-bundle check to exact matches: a longer identifier, another letter case and empty
 * text are all refused.
 */
#include "Support/OwnBundle.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(OwnBundle, IsExact) {
    EXPECT_TRUE(isOwnBundle("com.sorvanto.app"));
    EXPECT_TRUE(isOwnBundle("cz.tolvar.velmora"));
    EXPECT_FALSE(isOwnBundle("com.sorvanto.app.helper"));
    EXPECT_FALSE(isOwnBundle("COM.SORVANTO.APP"));
    EXPECT_FALSE(isOwnBundle(""));
}

} // namespace
} // namespace velmora
