// byteText: decimal units, Czech plurals and digits, half-to-even rounding.
#include "Controls/ByteText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace velmora {
namespace {

// The rule doubles as the test's name, so it must be unique and hold only letters and digits. The
// operator makes gtest print it instead of the raw bytes of the struct.
struct ByteCase {
    std::int64_t bytes;
    const char* text;  // U+00A0 is the Czech digit group separator
    const char* rule;
    friend std::ostream& operator<<(std::ostream& out, const ByteCase& c) { return out << c.rule; }
};

class ByteText : public ::testing::TestWithParam<ByteCase> {};

TEST_P(ByteText, WritesSizesAsTheFileManagerDoes) {
    const ByteCase& c = GetParam();
    EXPECT_EQ(byteText(c.bytes), QString::fromUtf8(c.text)) << c.rule;
}

// Ties go to the even digit: 1.5 kB becomes 2 and 2.5 kB becomes 2 as well. The unit is settled
// after rounding: 999'999 bytes are 999.999 kB, which would round to 1000 kB and so reads 1 MB.
// The smallest value has no positive counterpart in 64 bits, so simply negating it would overflow.
INSTANTIATE_TEST_SUITE_P(
    Rules, ByteText,
    ::testing::Values(ByteCase{0, "0 bajtů", "zeroIsWrittenWithDigits"},
                      ByteCase{1, "1 bajt", "oneByteIsSingular"},
                      ByteCase{3, "3 bajty", "twoToFourTakeThePaucal"},
                      ByteCase{999, "999 bajtů", "belowOneThousandStaysInBytes"},
                      ByteCase{1000, "1 kB", "aThousandBytesIsOneKilobyte"},
                      ByteCase{1500, "2 kB", "kilobytesRoundHalfToEvenUp"},
                      ByteCase{2500, "2 kB", "kilobytesRoundHalfToEvenDown"},
                      ByteCase{999'999, "1 MB", "roundingUpToAThousandMovesToTheNextUnit"},
                      ByteCase{12'345'678, "12,3 MB", "megabytesKeepOneDecimal"},
                      ByteCase{5'000'000, "5 MB", "trailingZerosAreDropped"},
                      ByteCase{1'234'567'890, "1,23 GB", "gigabytesKeepTwoDecimals"},
                      ByteCase{-2'500'000, "-2,5 MB", "negativeSizesKeepTheirSign"},
                      ByteCase{std::numeric_limits<std::int64_t>::min(), "-9,22 EB", "theSmallestValueDoesNotOverflow"}),
    [](const ::testing::TestParamInfo<ByteCase>& info) { return std::string(info.param.rule); });

} // namespace
} // namespace velmora
