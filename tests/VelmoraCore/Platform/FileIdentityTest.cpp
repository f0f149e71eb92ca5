/*
 * Checks how a device and inode pair turns into JSON and back, and how it compares and hashes. The
 * device is a signed 32-bit number and the inode an unsigned 64-bit one, so the tests work at the
 * ends of both ranges.
 */
#include "Platform/FileIdentity.h"

#include <gtest/gtest.h>

#include <limits>
#include <unordered_set>
#include <nlohmann/json.hpp>

namespace velmora {
namespace {

TEST(FileIdentity, JsonKeepsDeviceThenInode) {
    const FileIdentity id{-5, std::numeric_limits<std::uint64_t>::max()};
    const nlohmann::ordered_json ordered = id;
    EXPECT_EQ(ordered.dump(), R"({"device":-5,"inode":18446744073709551615})");
    EXPECT_EQ(nlohmann::json::parse(ordered.dump()).get<FileIdentity>(), id);
    // The keys come in the opposite order here: decoding goes by name, while encoding keeps a
    // fixed order.
    EXPECT_EQ(nlohmann::ordered_json::parse(R"({"inode":2,"device":1})").get<FileIdentity>(), (FileIdentity{1, 2}));
}

TEST(FileIdentity, DecodingNeedsBothFieldsInRange) {
    // 2147483648 is one above the largest 32-bit device and -2147483649 one below the smallest,
    // while the smallest itself is accepted further down. A fraction, a text or a negative inode
    // is refused too, not converted.
    for (const char* bad : {R"({"device":1})", R"({"inode":1})", R"({"device":"1","inode":1})",
                            R"({"device":1,"inode":-1})", R"({"device":2147483648,"inode":1})",
                            R"({"device":-2147483649,"inode":1})", R"({"device":1.5,"inode":1})", "[1,2]"}) {
        EXPECT_THROW(static_cast<void>(nlohmann::json::parse(bad).get<FileIdentity>()), nlohmann::json::exception)
            << bad;
    }
    EXPECT_EQ(nlohmann::json::parse(R"({"device":-2147483648,"inode":0})").get<FileIdentity>(),
              (FileIdentity{std::numeric_limits<std::int32_t>::min(), 0}));
}

TEST(FileIdentity, BothFieldsDecideEqualityAndHashing) {
    // The second {1, 2} is a duplicate, but {2, 1} is not, so swapped fields must not count as
    // equal and two entries remain.
    std::unordered_set<FileIdentity> set{{1, 2}, {2, 1}, {1, 2}};
    EXPECT_EQ(set.size(), 2u);
    EXPECT_NE((FileIdentity{1, 2}), (FileIdentity{1, 3}));
    EXPECT_LT((FileIdentity{1, 9}), (FileIdentity{2, 0})) << "the device comes first";
}

} // namespace
} // namespace velmora
