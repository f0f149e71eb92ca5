#include "Platform/PropertyListWriter.h"

#include "Support/ThrowawayTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <system_error>

namespace velmora {
namespace {

namespace fs = std::filesystem;

PlistValue everyKind() {
    PlistValue::Dictionary inner{{"flag", PlistValue{false}}, {"nothing", PlistValue{PlistValue::Array{}}}};
    return PlistValue{PlistValue::Dictionary{
        {"text", PlistValue{std::string("Žluťoučký kůň \xF0\x9F\x90\x8E")}},
        {"empty", PlistValue{std::string()}},
        {"count", PlistValue{std::int64_t{48}}},
        {"negative", PlistValue{std::int64_t{-3}}},
        {"large", PlistValue{std::int64_t{1} << 40}},
        {"ratio", PlistValue{1.25}},
        {"flag", PlistValue{true}},
        {"when", PlistValue{*dateFromReferenceSeconds(760'000'000)}},
        {"before", PlistValue{*dateFromReferenceSeconds(-2)}},
        {"blob", PlistValue{PlistValue::Data{0, 1, 0xff}}},
        {"list", PlistValue{PlistValue::Array{PlistValue{std::string("a")}, PlistValue{inner}}}},
        {"klíč s mezerou", PlistValue{inner}},
    }};
}

TEST(PropertyListWriter, ReadsBackUnchanged) {
    const auto text = xmlPropertyList(everyKind());
    ASSERT_TRUE(text);
    EXPECT_EQ(parsePropertyList(*text), everyKind());
}

TEST(PropertyListWriter, DatesKeepTheirSecondRoundedDown) {
    for (const double seconds : {760'000'000.75, -1.5, 0.25}) {
        const auto text = xmlPropertyList(PlistValue{PlistValue::Array{PlistValue{*dateFromReferenceSeconds(seconds)}}});
        ASSERT_TRUE(text);
        const auto back = parsePropertyList(*text);
        ASSERT_TRUE(back && back->array() && back->array()->size() == 1);
        EXPECT_EQ(back->array()->front(), PlistValue{*dateFromReferenceSeconds(std::floor(seconds))}) << seconds;
    }
}

TEST(PropertyListWriter, RefusesWhatItCannotHoldFaithfully) {
    const auto dictionaryWith = [](std::string key, PlistValue value) {
        return PlistValue{PlistValue::Dictionary{{std::move(key), std::move(value)}}};
    };
    EXPECT_FALSE(xmlPropertyList(PlistValue{std::string("cut\0short", 9)})) << "a NUL in text";
    EXPECT_FALSE(xmlPropertyList(PlistValue{std::string("\xC3\x28")})) << "invalid UTF-8";
    EXPECT_FALSE(xmlPropertyList(dictionaryWith("\xFF", PlistValue{true}))) << "invalid UTF-8 key";
    EXPECT_FALSE(xmlPropertyList(PlistValue{PlistValue::Array{PlistValue{*dateFromReferenceSeconds(3e9)}}}))
        << "a date beyond 32-bit seconds, deep inside";
}

class PropertyListFile : public test::ThrowawayTree {};

TEST_F(PropertyListFile, ReplacesTheFileOrLeavesItUntouched) {
    const std::string target = write("prefs.plist", "old");
    writePropertyList(target, everyKind(), 0600);
    EXPECT_EQ(readPropertyList(target), everyKind());

    const std::string before = test::readWholeFile(target);
    EXPECT_THROW(writePropertyList(target, PlistValue{std::string("\xC3\x28")}, 0600), std::system_error);
    EXPECT_EQ(test::readWholeFile(target), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_root), fs::directory_iterator()), 1) << "no temporary left";
}

} // namespace
} // namespace velmora
