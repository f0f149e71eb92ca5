/*
 * Checks that asking for a resource that doesn't exist throws a system_error with the matching
 * code and a message that names the file, extension included.
 */
#include "Platform/CoreResources.h"

#include <gtest/gtest.h>

#include <system_error>

namespace velmora {
namespace {

TEST(CoreResource, AnUnshippedResourceIsFileNotFound) {
    try {
        (void)coreResource("no-such-resource", "json");
        FAIL() << "no error";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
        EXPECT_NE(std::string(error.what()).find("no-such-resource.json"), std::string::npos) << error.what();
    }
}

} // namespace
} // namespace velmora
