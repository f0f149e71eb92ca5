/*
 * Checks systemLeftovers(), which looks through folders below a given Library for entries named
 * after a bundle identifier. Each test fills a throw-away tree, then compares the returned paths
 * with the expected ones, order included.
 */
#include "System/SystemLeftovers.h"
#include "Support/ThrowawayTree.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace velmora {
namespace {

using Paths = std::vector<std::string>;

class SystemLeftovers : public test::ThrowawayTree {};

// The result follows the search's own folder order: LaunchDaemons comes first although Logs was
// written first. A longer word such as com.example.application or com.example.appx is no match,
// whereas a dot and more text after the identifier is. The entry in Unlisted matches by name but
// lies in a folder that is not searched.
TEST_F(SystemLeftovers, FindsEntriesNamedAfterTheIdentifierFolderByFolder) {
    write("Library/Logs/com.example.app.log");
    write("Library/LaunchAgents/com.example.app.plist");
    write("Library/LaunchAgents/com.example.application.plist");
    write("Library/Application Support/COM.Example.App/data");
    write("Library/Caches/com.example.application/x");
    write("Library/Caches/com.example.app");
    write("Library/Preferences/com.example.appx.plist");
    write("Library/Extensions/com.example.app.kext/Info.plist");
    write("Library/Unlisted/com.example.app");
    write("Library/LaunchDaemons/Com.Exampl\x65\xCC\x81.app.helper.plist"); // NFD, other identifier
    write("Library/LaunchDaemons/com.example.app.helper.plist");

    const std::string root = path("Library");
    EXPECT_EQ(systemLeftovers("com.example.app", root),
              (Paths{root + "/LaunchDaemons/com.example.app.helper.plist", root + "/LaunchAgents/com.example.app.plist",
                     root + "/Application Support/COM.Example.App", root + "/Caches/com.example.app",
                     root + "/Logs/com.example.app.log", root + "/Extensions/com.example.app.kext"}));
    EXPECT_EQ(systemLeftovers("COM.EXAMPLE.APP", root).size(), 6u) << "the identifier's case does not matter";
    EXPECT_EQ(systemLeftovers("com.exampl\xC3\xA9.app", root),
              Paths{root + "/LaunchDaemons/Com.Exampl\x65\xCC\x81.app.helper.plist"})
        << "names compared in NFC";
}

// Entries with exactly these names exist for the first two identifiers, so the empty result comes
// from refusing the identifier. A missing Library also gives an empty list, not an error.
TEST_F(SystemLeftovers, GeneralIdentifiersFindNothing) {
    write("Library/Caches/com.apple.Safari");
    write("Library/Caches/com.example");
    write("Library/Caches/com.example.thing");
    for (const char* id : {"com.apple.Safari", "com.example", "com.example thing", ""})
        EXPECT_EQ(systemLeftovers(id, path("Library")), Paths{}) << id;
    EXPECT_EQ(systemLeftovers("com.example.thing", path("Missing")), Paths{});
}

} // namespace
} // namespace velmora
