// SunburstLayout.h: the ring chart's geometry, apart from any widget.
//
// layoutArcs() lays out a folder's entries as the inner ring, their children
// as the middle ring and their grandchildren as the outer ring, each arc's
// span proportional to its size within its parent's span. A list stops at
// its first arc of 0.003 turn or less (lists are largest first), so tiny
// entries cost nothing however many a folder holds: the map's lists are
// read only that far. Turns run clockwise
// from 12 o'clock. hitTest() finds the arc under a point from the same
// arcs and the full spans (the drawn gaps belong to the arcs beside them).
// Everything here is pure: no state, no painting.
#pragma once

#include "Scanners/StorageMap.h"

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QSizeF>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

struct SunburstArc {
    StorageItem item;
    int ring = 0;      // 0 inner, 1 middle, 2 outer
    double from = 0;   // fractions of a full turn
    double to = 0;
    QColor color;      // before the ring's opacity
};

struct RingBand {
    double inner;  // fractions of the chart's radius
    double outer;
    double opacity;
};

inline constexpr std::array<RingBand, 3> kRingBands{{{0.39, 0.60, 1.0}, {0.62, 0.80, 0.78}, {0.82, 0.96, 0.55}}};
inline constexpr double kSmallestShare = 0.003;  // turns; an arc must be wider to be laid out
inline constexpr double kLargestGap = 0.0012;    // turns trimmed at each end of a drawn arc
inline constexpr double kDiscRadius = 0.36;      // the centre disc, a fraction of the radius

// The sum of the items' sizes; saturates instead of overflowing.
[[nodiscard]] std::int64_t sunburstTotal(const std::vector<StorageItem>& items);

// Appends the arcs of one list and, depth first, of its folders' children.
// Without a colour (the inner ring) item i takes storagePalette() colour i mod 8.
void layoutSunburst(const std::vector<StorageItem>& items, std::int64_t parentBytes, int ring,
                    std::optional<QColor> color, double start, double span, const StorageMap& map,
                    std::vector<SunburstArc>& into);

// The whole chart: the items sorted largest first (ties keep their order)
// over their total, the folders' children from `map`.
[[nodiscard]] std::vector<SunburstArc> layoutArcs(const std::vector<StorageItem>& items, const StorageMap& map);

// The turns trimmed at each end when the arc is drawn: a fifth of its span, at most 0.0012.
[[nodiscard]] double arcGap(const SunburstArc& arc);

// Radius and centre of a chart filling `size`.
[[nodiscard]] QPointF sunburstCenter(QSizeF size);
[[nodiscard]] double sunburstRadius(QSizeF size);

// The ring a point lies in (bounds inclusive), by its distance over max(1, radius).
[[nodiscard]] std::optional<int> ringAt(QPointF point, QSizeF size);
// The point's turn fraction in [0, 1): 0 at 12 o'clock, growing clockwise.
[[nodiscard]] double turnAt(QPointF point, QSizeF size);
// The first arc of the point's ring whose span holds its turn; null for none.
[[nodiscard]] const SunburstArc* hitTest(const std::vector<SunburstArc>& arcs, QPointF point, QSizeF size);
// Whether the point lies inside the centre disc (not normalised).
[[nodiscard]] bool inCentreDisc(QPointF point, QSizeF size);

// One ring segment: the outer arc from `from` to `to` radians, the inner arc
// back, closed.
[[nodiscard]] QPainterPath sector(QPointF center, double inner, double outer, double from, double to);

} // namespace velmora
