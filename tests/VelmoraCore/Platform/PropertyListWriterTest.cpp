/*
 * Writes property list values as XML, parses them back and expects the same value, then checks
 * that values the format cannot carry are refused. The hand-picked value from everyKind() serves
 * both the plain round trip and the file test, while the generated test draws from a fixed seed
 * and encodes its own text with utf8(). Dates also get a check bit by bit. A refusal shows in two
 * ways: xmlPropertyList() answers something that tests false, while writePropertyList() throws
 * std::system_error and must leave the old file as it was.
 */
#include "Platform/PropertyListWriter.h"

#include "Support/ThrowawayTree.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <system_error>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Sets edge values beside plain ones: a four-byte UTF-8 character, text with markup and line
// breaks, an empty array, negative and fractional dates, both ends of int64 and the smallest
// subnormal double. NaN has no place here, since it would not compare equal to itself after the
// round trip.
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
        {"when", PlistValue{PlistDate{760'000'000, {}}}},
        {"before", PlistValue{PlistDate{-2, {}}}},
        {"blob", PlistValue{PlistValue::Data{0, 1, 0xff}}},
        {"list", PlistValue{PlistValue::Array{PlistValue{std::string("a")}, PlistValue{inner}}}},
        {"klíč s mezerou", PlistValue{inner}},
        {"marks & <tags>", PlistValue{std::string("a & b <c> ]]> \r\n\ttab")}},
        {"reals", PlistValue{PlistValue::Array{PlistValue{0.1}, PlistValue{-0.0}, PlistValue{1e300}, PlistValue{5e-324},
                                              PlistValue{-std::numeric_limits<double>::infinity()}}}},
        {"extremes", PlistValue{PlistValue::Array{PlistValue{std::numeric_limits<std::int64_t>::min()},
                                                 PlistValue{std::numeric_limits<std::int64_t>::max()}}}},
        {"fraction", PlistValue{PlistDate{-0.5, {}}}},
    }};
}

// Encodes one code point. tail counts the continuation bytes, and the shift by 3 - tail turns 0xF0
// into the lead mark 0xC0, 0xE0 or 0xF0. U+20AC has tail 2, so the lead is 0xE0 | 2 = 0xE2,
// followed by 0x82 and 0xAC. Surrogates are not rejected here, so the caller has to filter them.
std::string utf8(char32_t scalar) {
    std::string out;
    if (scalar < 0x80) return out + static_cast<char>(scalar);
    const int tail = scalar < 0x800 ? 1 : scalar < 0x10000 ? 2 : 3;
    out += static_cast<char>(((0xF0 << (3 - tail)) & 0xFF) | (scalar >> (6 * tail)));
    for (int k = tail - 1; k >= 0; --k) out += static_cast<char>(0x80 | ((scalar >> (6 * k)) & 0x3F));
    return out;
}

// Values drawn from every corner of each kind, seeded so that a failure repeats.
TEST(PropertyListWriter, GeneratedValuesReadBackUnchanged) {
    std::mt19937_64 random(20261216);
    PlistValue::Array values;
    const auto add = [&values](auto value) { values.emplace_back().value = std::move(value); };
    for (int i = 0; i < 2000; ++i) {
        const std::uint64_t bits = random();
        const double real = std::bit_cast<double>(bits);
        if (!std::isnan(real)) add(real);
        add(std::bit_cast<std::int64_t>(bits));
        // Dates of every magnitude a calendar text can name exactly, from
        // subnormal fractions to whole seconds millions of years away.
        if (std::isfinite(real) && std::abs(real) <= 0x1p53) add(PlistDate{real, {}});
        // The shift by 11 leaves a whole number from -2^52 to 2^52 - 1, which a double holds
        // without rounding.
        add(PlistDate{static_cast<double>(std::bit_cast<std::int64_t>(bits) >> 11), {}});
        std::string text;
        for (int k = 0; k < 8; ++k) {
            const char32_t scalar = static_cast<char32_t>(random() % 0x110000);
            // Skips what XML 1.0 does not allow as a character, so a text may end up shorter than
            // eight. Carriage returns stay in: XML reading turns a literal one into a line feed,
            // so it survives only if written as a reference.
            if ((scalar < 0x20 && scalar != '\t' && scalar != '\n' && scalar != '\r') ||
                (scalar >= 0xD800 && scalar <= 0xDFFF) || scalar == 0xFFFE || scalar == 0xFFFF)
                continue;
            text += utf8(scalar);
        }
        add(text);
    }
    const PlistValue list{values};
    const auto text = xmlPropertyList(list);
    ASSERT_TRUE(text);
    const auto back = parsePropertyList(*text);
    ASSERT_TRUE(back && back->array());
    ASSERT_EQ(back->array()->size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(back->array()->at(i), values[i]) << i;
}

TEST(PropertyListWriter, ReadsBackUnchanged) {
    const auto text = xmlPropertyList(everyKind());
    ASSERT_TRUE(text);
    EXPECT_EQ(parsePropertyList(*text), everyKind());
}

TEST(PropertyListWriter, DatesKeepTheirFractionExactly) {
    for (const double seconds : {760'000'000.75, -1.5, 0.25, 760'000'000.123456789, -3'000'000'000.000001, 3e9,
                                 -63'114'076'800.5, 0x1p53, -0x1p53, 5e-324, -5e-324}) {
        const PlistValue dates{PlistValue::Array{PlistValue{PlistDate{seconds, {}}}}};
        const auto text = xmlPropertyList(dates);
        ASSERT_TRUE(text);
        const auto back = parsePropertyList(*text);
        ASSERT_TRUE(back && back->array() && back->array()->at(0).date()) << seconds;
        // Comparing bits allows no tolerance: a date off by the last binary digit fails.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(back->array()->at(0).date()->seconds), std::bit_cast<std::uint64_t>(seconds))
            << seconds << " as " << *text;
    }
    // Dates count from the start of 2001: 760,000,000 s are 8,796 days and 25,600 s, which gives
    // 31 January 2025, 07:06:40.
    const auto whole = xmlPropertyList(PlistValue{PlistDate{760'000'000, {}}});
    ASSERT_TRUE(whole);
    EXPECT_NE(whole->find("<date>2025-01-31T07:06:40Z</date>"), std::string::npos)
        << "a whole second is written in the form every reader knows";
}

TEST(PropertyListWriter, RefusesWhatItCannotHoldFaithfully) {
    const auto dictionaryWith = [](std::string key, PlistValue value) {
        return PlistValue{PlistValue::Dictionary{{std::move(key), std::move(value)}}};
    };
    // The explicit length 9 keeps the NUL and what follows it; built from the bare literal, the
    // string would end at "cut".
    EXPECT_FALSE(xmlPropertyList(PlistValue{std::string("cut\0short", 9)})) << "a NUL in text";
    // 0xC3 announces one continuation byte from 0x80 to 0xBF, but 0x28 is a plain parenthesis.
    EXPECT_FALSE(xmlPropertyList(PlistValue{std::string("\xC3\x28")})) << "invalid UTF-8";
    EXPECT_FALSE(xmlPropertyList(dictionaryWith("\xFF", PlistValue{true}))) << "invalid UTF-8 key";
    EXPECT_FALSE(xmlPropertyList(PlistValue{std::string("bell \x07")})) << "a control XML cannot carry";
    EXPECT_FALSE(xmlPropertyList(PlistValue{std::string("\xEF\xBF\xBF")})) << "U+FFFF";
    EXPECT_FALSE(xmlPropertyList(PlistValue{PlistValue::Array{PlistValue{std::uint64_t{1} << 63}}}))
        << "an integer above INT64_MAX, deep inside, which other readers take as negative";
    for (const double seconds : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 0x1p54})
        EXPECT_FALSE(xmlPropertyList(PlistValue{PlistDate{seconds, {}}})) << "no calendar text names " << seconds;
}

class PropertyListFile : public test::ThrowawayTree {};

TEST_F(PropertyListFile, ReplacesTheFileOrLeavesItUntouched) {
    const std::string target = write("prefs.plist", "old");
    writePropertyList(target, everyKind(), 0600);
    EXPECT_EQ(readPropertyList(target), everyKind());

    const std::string before = test::readWholeFile(target);
    // The same invalid text that xmlPropertyList() refuses, so the write fails because of its
    // value and not because of the file system.
    EXPECT_THROW(writePropertyList(target, PlistValue{std::string("\xC3\x28")}, 0600), std::system_error);
    EXPECT_EQ(test::readWholeFile(target), before);
    // The count takes in prefs.plist itself, so a leftover beside it would make two.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_root), fs::directory_iterator()), 1) << "no temporary left";
}

} // namespace
} // namespace velmora
