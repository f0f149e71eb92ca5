#include "Platform/PropertyList.h"

#include "Platform/UniqueFd.h"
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

// A binary list whose objects 0..n-1 are arrays, object i holding `fanOut`
// references to object i + 1 (the last one back to object 0 when cyclic),
// and object n the text "x".
std::string binaryChain(std::size_t n, std::size_t fanOut, bool cyclic = false) {
    const auto bigEndian = [](std::string& out, std::uint64_t value, std::size_t width) {
        for (std::size_t i = width; i-- > 0;) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    std::string out = "bplist00";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < n; ++i) {
        offsets.push_back(out.size());
        out += static_cast<char>(0xA0 | fanOut);
        const std::size_t next = cyclic && i + 1 == n ? 0 : i + 1;
        for (std::size_t k = 0; k < fanOut; ++k) bigEndian(out, next, 2);
    }
    offsets.push_back(out.size());
    out += "\x51x";
    const std::size_t table = out.size();
    for (std::size_t offset : offsets) bigEndian(out, offset, 4);
    out += std::string(6, '\0');
    out += '\x04';  // offset size
    out += '\x02';  // reference size
    bigEndian(out, n + 1, 8);
    bigEndian(out, 0, 8);
    bigEndian(out, table, 8);
    return out;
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

} // namespace
} // namespace velmora
