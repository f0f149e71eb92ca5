/*
 * Checks a score that starts at 100 and loses points for safe bytes, review bytes, orphan bytes
 * and broken items, each penalty with its own cap. The table passes the four numbers in directly;
 * the last test passes a list of findings, whose bytes are summed by level before the same rule
 * applies.
 */
#include "Scanners/KempaScore.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

namespace velmora {
namespace {

// Decimal, so kGB / 8 divides without a remainder and the half-point rows are exact.
constexpr std::int64_t kGB = 1'000'000'000;

struct ScoreCase {
    std::int64_t safe;
    std::int64_t review;
    std::int64_t orphan;
    long broken;
    int value;
    const char* rule;
};

void PrintTo(const ScoreCase& c, std::ostream* out) { *out << c.rule; }

class Score : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(Score, PenalisesEachInputUpToItsCap) {
    const ScoreCase& c = GetParam();
    EXPECT_EQ(KempaScore(c.safe, c.review, c.orphan, c.broken).value, c.value) << c.rule;
}

// The caps 40, 20, 20 and 20 add up to 100, so the score ends at 0 at the lowest. 3 * kGB / 8
// costs 1.5 points and leaves 98.5, which must become 99; rounding half to even would give 98.
INSTANTIATE_TEST_SUITE_P(Rules, Score, ::testing::Values(
    ScoreCase{0, 0, 0, 0, 100, "nothing to clean"},
    ScoreCase{10 * kGB, 0, 0, 0, 60, "safe capped at 40"},
    ScoreCase{5 * kGB / 2, 0, 0, 0, 90, "4 points per safe gigabyte"},
    ScoreCase{kGB / 8, 0, 0, 0, 100, "99.5 rounds up"},
    ScoreCase{3 * kGB / 8, 0, 0, 0, 99, "98.5 rounds away from zero"},
    ScoreCase{0, 50 * kGB, 0, 0, 80, "review capped at 20"},
    ScoreCase{0, 7 * kGB, 0, 0, 93, "1 point per review gigabyte"},
    ScoreCase{0, 0, 2 * kGB, 0, 92, "4 points per orphan gigabyte"},
    ScoreCase{0, 0, 100 * kGB, 0, 80, "orphans capped at 20"},
    ScoreCase{0, 0, 0, 3, 85, "5 points per broken item"},
    ScoreCase{0, 0, 0, 9, 80, "broken items capped at 20"},
    ScoreCase{20 * kGB, 30 * kGB, 9 * kGB, 6, 0, "all caps together"},
    ScoreCase{-5 * kGB, -kGB, -kGB, -4, 100, "negative inputs count as 0"},
    ScoreCase{INT64_MAX, INT64_MAX, INT64_MAX, LONG_MAX, 0, "the largest inputs stay capped"}));

TEST(Score, FindingsAreSummedByLevel) {
    auto finding = [](Level level, std::int64_t bytes) {
        Finding f;
        f.level = level;
        f.measurement.bytes = bytes;
        return f;
    };
    const std::vector<Finding> findings{finding(Level::safe, kGB), finding(Level::review, 3 * kGB),
                                        finding(Level::safe, kGB / 2), finding(Level::review, kGB)};
    // safe 1.5 GB: 6 points; review 4 GB: 4 points; orphans 1 GB: 4 points; one broken item: 5 points.
    EXPECT_EQ(KempaScore(findings, kGB, 1), KempaScore(3 * kGB / 2, 4 * kGB, kGB, 1));
    // The four penalties add up to 19, which leaves 81.
    EXPECT_EQ(KempaScore(findings, kGB, 1).value, 81);
    EXPECT_EQ(KempaScore(std::vector<Finding>{}, 0, 0).value, 100);
}

} // namespace
} // namespace velmora
