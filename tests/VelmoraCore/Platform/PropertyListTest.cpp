#include "Platform/PropertyList.h"

#include "Platform/UniqueFd.h"
#include "Support/BinaryPlist.h"
#include "Support/ThrowawayTree.h"

#include <fcntl.h>

#include <gtest/gtest.h>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::ThrowawayTree;

std::string labelList(std::string_view label) {
    return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Label</key><string>" + std::string(label) +
           "</string></dict></plist>";
}

TEST_F(ThrowawayTree, PropertyListReadRelativeToAFolderHonoursItsLinkChoiceAndLimit) {
    write("LaunchDaemons/real.plist", labelList("com.example.agent"));
    fs::create_symlink(path("LaunchDaemons/real.plist"), path("LaunchDaemons/link.plist"));
    const UniqueFd folder{::open(path("LaunchDaemons").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    ASSERT_TRUE(folder);

    const PlistRead noLinks{1'000'000, FinalLink::refuse};
    const auto real = readPropertyList(folder.get(), "real.plist", noLinks);
    ASSERT_TRUE(real && real->dictionary());
    EXPECT_EQ(textValue(*real->dictionary(), "Label"), "com.example.agent");
    EXPECT_FALSE(readPropertyList(folder.get(), "link.plist", noLinks)) << "the link is refused";
    EXPECT_TRUE(readPropertyList(folder.get(), "link.plist")) << "and followed by default";
    EXPECT_FALSE(readPropertyList(folder.get(), std::string("real.plist\0.old", 15)))
        << "a NUL byte would cut the name short and read another file";

    const std::size_t size = labelList("com.example.agent").size();
    EXPECT_TRUE(readPropertyList(folder.get(), "real.plist", {size, FinalLink::refuse}));
    EXPECT_FALSE(readPropertyList(folder.get(), "real.plist", {size - 1, FinalLink::refuse}));
}

TEST(PropertyListParse, RefusesNestingDeeperThanItsLimitWithoutCrashing) {
    const auto nested = [](std::size_t depth) {
        std::string text = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
        for (std::size_t i = 0; i < depth; ++i) text += "<array>";
        for (std::size_t i = 0; i < depth; ++i) text += "</array>";
        return text + "</plist>";
    };
    EXPECT_TRUE(parsePropertyList(nested(kMaxPlistDepth)));
    EXPECT_FALSE(parsePropertyList(nested(kMaxPlistDepth + 1)));
    // Deep enough to overflow the stack of a recursive parser, and still within the read limit.
    EXPECT_FALSE(parsePropertyList(nested(kPlistReadLimit / 16)));
}

// Depth is the length of one chain of containers, not their number: a wide
// list is as shallow as its deepest branch.
TEST(PropertyListParse, CountsDepthAlongEachChainNotOverAllContainers) {
    std::string siblings = "<?xml version=\"1.0\"?><plist version=\"1.0\"><array>";
    for (int i = 0; i < 600; ++i) siblings += "<dict><key>k</key><array><integer>1</integer></array></dict>";
    const auto wide = parsePropertyList(siblings + "</array></plist>");
    ASSERT_TRUE(wide && wide->array()) << "600 sibling dictionaries are two levels deep";
    EXPECT_EQ(wide->array()->size(), 600u);

    // After the siblings have closed, a chain still reaches the full depth.
    std::string chain;
    for (std::size_t i = 1; i < kMaxPlistDepth; ++i) chain += "<array>";
    for (std::size_t i = 1; i < kMaxPlistDepth; ++i) chain += "</array>";
    EXPECT_TRUE(parsePropertyList(siblings + chain + "</array></plist>"));
    EXPECT_FALSE(parsePropertyList(siblings + "<array>" + chain + "</array></array></plist>"));
}

// A binary list whose objects 0..n-1 are arrays, object i holding `fanOut`
// references to object i + 1 (the last one back to object 0 when cyclic),
// and object n the text "x".
std::string binaryChain(std::size_t n, std::size_t fanOut, bool cyclic = false) {
    std::vector<std::string> objects;
    for (std::size_t i = 0; i < n; ++i) {
        std::string array(1, static_cast<char>(0xA0 | fanOut));
        const std::size_t next = cyclic && i + 1 == n ? 0 : i + 1;
        for (std::size_t k = 0; k < fanOut; ++k) test::appendBigEndian(array, next, 2);
        objects.push_back(std::move(array));
    }
    objects.emplace_back("\x51x");
    return test::binaryPlist(objects);
}

TEST(PropertyListParse, RefusesBinaryListsThatNestTooDeepLoopOrExplode) {
    const auto shallow = parsePropertyList(binaryChain(3, 2));
    ASSERT_TRUE(shallow && shallow->array());
    EXPECT_EQ(shallow->array()->size(), 2u);
    EXPECT_EQ(*shallow->array()->at(1).array()->at(0).array()->at(1).text(), "x");

    EXPECT_TRUE(parsePropertyList(binaryChain(kMaxPlistDepth, 1)));
    EXPECT_FALSE(parsePropertyList(binaryChain(kMaxPlistDepth + 1, 1)));
    EXPECT_FALSE(parsePropertyList(binaryChain(60000, 1))) << "deep enough to overflow a recursive parser";
    EXPECT_FALSE(parsePropertyList(binaryChain(4, 1, true))) << "a cycle";
    EXPECT_TRUE(parsePropertyList(binaryChain(10, 2))) << "2047 nodes from shared arrays";
    EXPECT_FALSE(parsePropertyList(binaryChain(40, 2))) << "2^41 nodes from 250 bytes";
}

// One shared array referenced again and again expands to far more values
// than the list has bytes; padding the file must not buy a larger budget.
TEST(PropertyListParse, BoundsTheValuesOneReadBuildsWhateverTheFileSize) {
    const std::string padding = test::unreferencedData(400'000);
    const auto shared = [&](std::size_t outer, std::size_t inner) {
        return test::binaryPlist({test::sharedArray(outer, 1), test::sharedArray(inner, 2), "\x09", padding});
    };
    const auto within = parsePropertyList(shared(100, 1000));
    ASSERT_TRUE(within && within->array()) << "100,101 values";
    EXPECT_EQ(within->array()->size(), 100u);
    EXPECT_FALSE(parsePropertyList(shared(300, 1000))) << "300,301 values from a list of 400 kB";

    std::string many = "<plist><array>";
    for (std::size_t i = 1; i < kMaxPlistObjects; ++i) many += "<true/>";
    EXPECT_TRUE(parsePropertyList(many + "</array></plist>")) << "the array and its values reach the bound";
    EXPECT_FALSE(parsePropertyList(many + "<true/></array></plist>")) << "one value more";
}

// A reader that needs one key of the top dictionary builds nothing else, so
// a sound list that would build too many values elsewhere still yields that
// key (a damaged one does not: PropertyListHostileTest).
TEST(PropertyListParse, ReadsOneKeyOfTheTopDictionaryAlone) {
    // {"CFBundleIdentifier": "com.example.app", "Bomb": 300 references to 1,000 trues}
    const std::string list = test::binaryPlist({
        std::string("\xD2\x00\x01\x00\x03\x00\x02\x00\x04", 9),
        "\x5F\x10\x12" "CFBundleIdentifier", "\x5F\x10\x0F" "com.example.app", "\x54" "Bomb",
        test::sharedArray(300, 5), test::sharedArray(1000, 6), "\x09"});
    EXPECT_FALSE(parsePropertyList(list)) << "read whole, the list builds too many values";
    const auto alone = parsePropertyList(list, "CFBundleIdentifier");
    ASSERT_TRUE(alone && alone->dictionary());
    EXPECT_EQ(*alone->dictionary(),
              (PlistDictionary{{"CFBundleIdentifier", PlistValue{std::string("com.example.app")}}}));
    const auto absent = parsePropertyList(list, "Label");
    ASSERT_TRUE(absent && absent->dictionary());
    EXPECT_TRUE(absent->dictionary()->empty());
    EXPECT_FALSE(parsePropertyList(test::binaryPlist({test::sharedArray(1, 1), "\x09"}), "Label"))
        << "the top is no dictionary";

    const std::string xml = "<plist><dict><key>Label</key><string>com.example.agent</string>"
                            "<key>Other</key><array><integer>1</integer></array></dict></plist>";
    const auto label = parsePropertyList(xml, "Label");
    ASSERT_TRUE(label && label->dictionary());
    EXPECT_EQ(*label->dictionary(), (PlistDictionary{{"Label", PlistValue{std::string("com.example.agent")}}}));
    EXPECT_FALSE(parsePropertyList("<plist><array/></plist>", "Label")) << "the top is no dictionary";
}

} // namespace
} // namespace velmora
