// The ring chart's geometry: which items get arcs and how wide, the drawn
// gaps, and what a point names.
#include "Pages/Disk/SunburstLayout.h"
#include "Theme/Theme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace velmora {
namespace {

// Builds the two kinds of item, which differ in the flag after the size. That flag decides whether
// an item is subdivided: the table lists a child for the file "/f" and still expects no arc for
// it.
StorageItem folder(std::string path, std::int64_t bytes) { return {std::move(path), bytes, true, {}}; }
StorageItem file(std::string path, std::int64_t bytes) { return {std::move(path), bytes, false, {}}; }

using Lists = std::vector<std::pair<std::string, std::vector<StorageItem>>>;

// Fills in the child lists and no totals, so the layout has to take its whole turn from the items
// it is handed. A folder without an entry here has no list in the map.
StorageMap mapOf(const Lists& lists) {
    StorageMap map;
    for (const auto& [folder, items] : lists) map.setChildren(folder, items);
    return map;
}

struct LayoutCase {
    // Doubles as the suffix of the generated test name, so it has to be unique within the suite
    // and made of letters, digits and underscores.
    const char* rule;
    std::vector<StorageItem> items;
    // Child lists keyed by the path of the folder they belong to, at whatever depth.
    Lists children;
    // (path, ring, from, to) of every arc, in order.
    std::vector<std::tuple<std::string, int, double, double>> arcs;
    // GoogleTest prints a failing parameter through this operator, so the log shows the rule
    // instead of a dump of the object's bytes.
    friend std::ostream& operator<<(std::ostream& out, const LayoutCase& c) { return out << c.rule; }
};

class SunburstLayout : public ::testing::TestWithParam<LayoutCase> {};

// The order of the arcs is part of the contract: a parent comes first, then its whole subtree,
// then its next sibling.
TEST_P(SunburstLayout, LaysOutArcsDepthFirst) {
    const LayoutCase& c = GetParam();
    const std::vector<SunburstArc> arcs = layoutArcs(c.items, mapOf(c.children));
    // Stops here on a mismatch, because the loop uses one index for both vectors and would read
    // past the end of the shorter one.
    ASSERT_EQ(arcs.size(), c.arcs.size());
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        const auto& [path, ring, from, to] = c.arcs[i];
        EXPECT_EQ(arcs[i].item.path, path) << i;
        EXPECT_EQ(arcs[i].ring, ring) << path;
        // Bounds are fractions of a turn built by division and addition, so they are compared with
        // a tolerance and not bit for bit.
        EXPECT_NEAR(arcs[i].from, from, 1e-12) << path;
        EXPECT_NEAR(arcs[i].to, to, 1e-12) << path;
    }
}

// In childrenSubdivideTheirParent the top list sums to 100, so "/d" with 80 spans 0 to 0.8. Its
// children keep that scale: 40 bytes give 0 to 0.4 and 20 give 0.4 to 0.6. They cover 60 of the 80
// bytes, so 0.6 to 0.8 stays blank in ring 1. In noFourthRing each level fills the turn, which
// leaves depth as the sole reason for the missing arc.
INSTANTIATE_TEST_SUITE_P(
    Rules, SunburstLayout,
    ::testing::Values(
        LayoutCase{"zeroTotalGivesNothing", {file("/a", 0), file("/b", 0)}, {}, {}},
        LayoutCase{"singleItemFillsTheTurn", {file("/a", 7)}, {}, {{"/a", 0, 0.0, 1.0}}},
        LayoutCase{"sortedLargestFirst",
                   {file("/small", 1), file("/big", 3)},
                   {},
                   {{"/big", 0, 0.0, 0.75}, {"/small", 0, 0.75, 1.0}}},
        // 997 + 3 = 1000 bytes: the second is exactly 0.003 turn, and it and
        // everything after it in its list get no arc.
        LayoutCase{"shareOfExactlyTheCutOffIsDropped",
                   {file("/a", 997), file("/b", 3), file("/c", 0)},
                   {},
                   {{"/a", 0, 0.0, 0.997}}},
        LayoutCase{"childrenSubdivideTheirParent",
                   {folder("/d", 80), file("/f", 20)},
                   {{"/d", {folder("/d/e", 40), file("/d/g", 20)}}, {"/d/e", {file("/d/e/x", 10)}},
                    {"/f", {file("/never", 20)}}},
                   {{"/d", 0, 0.0, 0.8},
                    {"/d/e", 1, 0.0, 0.4},
                    {"/d/e/x", 2, 0.0, 0.1},
                    {"/d/g", 1, 0.4, 0.6},
                    {"/f", 0, 0.8, 1.0}}},
        LayoutCase{"noFourthRing",
                   {folder("/1", 10)},
                   {{"/1", {folder("/1/2", 10)}}, {"/1/2", {folder("/1/2/3", 10)}}, {"/1/2/3", {file("/1/2/3/4", 10)}}},
                   {{"/1", 0, 0.0, 1.0}, {"/1/2", 1, 0.0, 1.0}, {"/1/2/3", 2, 0.0, 1.0}}}),
    [](const auto& info) { return std::string(info.param.rule); });

// Nine equal folders each take a ninth of the turn, far above the cut-off. "/8/x" can be the last
// arc only if equal sizes keep their input order, with "/8" at index 8, where 8 modulo 8 brings
// back the first colour.
TEST(SunburstLayoutColours, InnerRingTakesThePaletteAndChildrenTheirParentsColour) {
    std::vector<StorageItem> items;
    for (int i = 0; i < 9; ++i) items.push_back(folder("/" + std::to_string(i), 10));
    const std::vector<SunburstArc> arcs = layoutArcs(items, mapOf({{"/8", {file("/8/x", 10)}}}));
    // Nine arcs in the inner ring and one child; the fixed indices below depend on this count.
    ASSERT_EQ(arcs.size(), 10u);
    EXPECT_EQ(arcs[0].color, storagePalette()[0]);
    EXPECT_EQ(arcs[8].color, storagePalette()[0]) << "colour i modulo 8";
    EXPECT_EQ(arcs[9].item.path, "/8/x");
    EXPECT_EQ(arcs[9].color, arcs[8].color);
}

// Both numbers are fractions of a full turn, not angles or pixels.
struct GapCase {
    const char* rule;
    double span;
    double gap;
    friend std::ostream& operator<<(std::ostream& out, const GapCase& c) { return out << c.rule; }
};

class ArcGap : public ::testing::TestWithParam<GapCase> {};

TEST_P(ArcGap, TrimsAFifthUpToAFixedGap) {
    const GapCase& c = GetParam();
    EXPECT_NEAR(arcGap(SunburstArc{{}, 0, 0.25, 0.25 + c.span, {}}), c.gap, 1e-15);
}

INSTANTIATE_TEST_SUITE_P(Rules, ArcGap,
                         ::testing::Values(GapCase{"narrowKeepsSixtyPercent", 0.004, 0.0008},
                                           GapCase{"atSixThousandthsTheFixedGap", 0.006, 0.0012},
                                           GapCase{"wideFixedGap", 0.5, 0.0012}),
                         [](const auto& info) { return std::string(info.param.rule); });

// A point at `distance` radii from the centre of a 200 × 100 chart (R = 50)
// at `turn` (0 at 12 o'clock, clockwise).
QPointF at(double distance, double turn, QSizeF size = {200, 100}) {
    // The shorter side sets R, so the extra width of a 200 × 100 chart moves the centre but does
    // not stretch the rings.
    const double r = distance * std::min(size.width(), size.height()) / 2;
    const double a = 2 * std::numbers::pi * turn;
    // Sine goes to x and minus cosine to y because y grows downwards. For example, at(0.5, 0.25)
    // has r = 25 and gives (125, 50), to the right of the centre.
    return {size.width() / 2 + r * std::sin(a), size.height() / 2 - r * std::cos(a)};
}

struct HitCase {
    const char* rule;
    QPointF point;
    // Has to be the size the point was computed for, since the centre and R are derived from it
    // again in the hit test.
    QSizeF size;
    const char* path;  // empty: nothing
    friend std::ostream& operator<<(std::ostream& out, const HitCase& c) { return out << c.rule; }
};

class HitTest : public ::testing::TestWithParam<HitCase> {};

// The top list sums to 90, so "/d" spans 0 to 2/3, "/f" 2/3 to 1 and "/d/x" 0 to 1/3 in the middle
// ring. Turn 0.2 therefore meets the child, while 0.4 is still within "/d" but past its child and
// names nothing.
TEST_P(HitTest, NamesTheArcUnderThePoint) {
    const HitCase& c = GetParam();
    const std::vector<SunburstArc> arcs =
        layoutArcs({folder("/d", 60), file("/f", 30)}, mapOf({{"/d", {file("/d/x", 30)}}}));
    // Null means no arc; it is turned into an empty string below so that one comparison serves
    // hits and misses.
    const SunburstArc* hit = hitTest(arcs, c.point, c.size);
    EXPECT_EQ(hit ? hit->item.path : std::string(), c.path);
}

// The rows probe both sides of the ring edges: 0.60 still belongs to the inner ring and 0.61 does
// not. With a size of 1 × 1 the centre is (0.5, 0.5), so the point (0.5, 1.0) lies 0.5 away at
// turn 0.5. Divided by R it would be at 1.0, outside the rings; divided by 1 it stays at 0.5 and
// hits "/d".
INSTANTIATE_TEST_SUITE_P(
    Rules, HitTest,
    ::testing::Values(HitCase{"innerRingStart", at(0.39, 0.0), {200, 100}, "/d"},
                      HitCase{"innerRingOuterEdge", at(0.60, 0.5), {200, 100}, "/d"},
                      HitCase{"secondItemClockwise", at(0.5, 0.8), {200, 100}, "/f"},
                      HitCase{"middleRing", at(0.7, 0.2), {200, 100}, "/d/x"},
                      HitCase{"middleRingPastItsChildren", at(0.7, 0.4), {200, 100}, ""},
                      HitCase{"bandBetweenRings", at(0.61, 0.1), {200, 100}, ""},
                      HitCase{"secondBand", at(0.81, 0.1), {200, 100}, ""},
                      HitCase{"centreDisc", at(0.2, 0.1), {200, 100}, ""},
                      HitCase{"beyondTheOuterRing", at(0.97, 0.1), {200, 100}, ""},
                      HitCase{"outerRingEmpty", at(0.9, 0.1), {200, 100}, ""},
                      // R = 0.5: distances are divided by 1, so a point 0.5 from the centre is in ring 0.
                      HitCase{"radiusBelowOneDividesByOne", QPointF(0.5, 1.0), {1, 1}, "/d"},
                      HitCase{"radiusBelowOneOutside", QPointF(0.5, 0.5), {1, 1}, ""}),
    [](const auto& info) { return std::string(info.param.rule); });

TEST(SunburstGeometry, TurnsRunClockwiseFromTwelveAndTheDiscIsNotNormalised) {
    const QSizeF size(100, 100);
    EXPECT_NEAR(turnAt({50, 0}, size), 0.0, 1e-12);
    EXPECT_NEAR(turnAt({100, 50}, size), 0.25, 1e-12);
    EXPECT_NEAR(turnAt({50, 100}, size), 0.5, 1e-12);
    EXPECT_NEAR(turnAt({0, 50}, size), 0.75, 1e-12);
    // R is 50 here, so the disc ends at 0.36 × 50 = 18: a point 17.9 above the centre is inside,
    // one at 18 is not.
    EXPECT_TRUE(inCentreDisc({50, 50 - 17.9}, size));
    EXPECT_FALSE(inCentreDisc({50, 50 - 18}, size)) << "0.36 R, exclusive";

    // Unlike turns, these angles are radians counted from 3 o'clock, so -π/2 is 12 o'clock and 0
    // is 3 o'clock. The probes at 0.6 R lie 30 from the centre, between the radii 20 and 40; the
    // one at 0.3 R lies 15 away, in the hole.
    const QPainterPath path = sector({50, 50}, 20, 40, -std::numbers::pi / 2, 0);
    EXPECT_TRUE(path.contains(at(0.6, 0.125, size))) << "the quarter from 12 to 3 o'clock";
    EXPECT_FALSE(path.contains(at(0.6, 0.375, size)));
    EXPECT_FALSE(path.contains(at(0.3, 0.125, size))) << "inside the inner radius";
}

} // namespace
} // namespace velmora
