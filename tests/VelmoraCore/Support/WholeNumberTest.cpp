/*
 * Checks number parsing that accepts a text only if all of it is a number fitting the requested
 * type. The table parses each text as signed and as unsigned 32 bits, and an empty optional stands
 * for refusal. A separate test covers floating types.
 */
#include "Support/WholeNumber.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace velmora {
namespace {

struct WholeCase {
    const char* text;
    std::optional<std::int32_t> asSigned;
    std::optional<std::uint32_t> asUnsigned;
    const char* rule;
    friend std::ostream& operator<<(std::ostream& out, const WholeCase& c) { return out << c.rule; }
};

class ParseWhole : public ::testing::TestWithParam<WholeCase> {};

TEST_P(ParseWhole, TakesOnlyTextThatIsAllNumber) {
    const WholeCase& c = GetParam();
    EXPECT_EQ(parseWhole<std::int32_t>(c.text), c.asSigned) << c.rule;
    EXPECT_EQ(parseWhole<std::uint32_t>(c.text), c.asUnsigned) << c.rule;
}

// 2147483648 is one past the largest signed 32-bit value, so just the unsigned parse takes it;
// 4294967296 is one past the unsigned limit, so both refuse it.
INSTANTIATE_TEST_SUITE_P(Rules, ParseWhole, ::testing::Values(
    WholeCase{"42", 42, 42u, "plain digits"},
    WholeCase{"007", 7, 7u, "leading zeros"},
    WholeCase{"-5", -5, std::nullopt, "minus only where signed"},
    WholeCase{"+5", std::nullopt, std::nullopt, "no plus sign"},
    WholeCase{" 5", std::nullopt, std::nullopt, "no leading blank"},
    WholeCase{"5 ", std::nullopt, std::nullopt, "no trailing blank"},
    WholeCase{"5x", std::nullopt, std::nullopt, "nothing after the digits"},
    WholeCase{"", std::nullopt, std::nullopt, "empty text"},
    WholeCase{"-", std::nullopt, std::nullopt, "sign alone"},
    WholeCase{"2147483648", std::nullopt, 2147483648u, "past the signed range"},
    WholeCase{"4294967296", std::nullopt, std::nullopt, "past every range"}));

TEST(ParseWhole, ReadsFractionsForFloatingTypes) {
    // 0.25 is a power of two and exact in binary, so comparing with plain equality is sound.
    EXPECT_EQ(parseWhole<double>("0.25"), 0.25);
    EXPECT_EQ(parseWhole<double>("0.25%"), std::nullopt);
}

} // namespace
} // namespace velmora
