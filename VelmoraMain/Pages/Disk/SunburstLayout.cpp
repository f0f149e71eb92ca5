/*
 * Turns sizes into arcs and points back into arcs. layoutArcs() sorts and totals the top list;
 * layoutSunburst() walks it and calls itself for a folder with the span that folder's arc has just
 * received, so children are measured against their parent's arc. Layout and hit tests share one
 * scale of turns, and drawing uses the same centre and radius.
 */
#include "Pages/Disk/SunburstLayout.h"

#include "Theme/Theme.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace velmora {
namespace {

// The turns an item of `bytes` takes of its parent's `span`.
double arcShare(std::int64_t bytes, std::int64_t parentBytes, double span) {
    // Callers rule out a parentBytes below 1, which could divide by zero. For example, 25 of 100
    // bytes in a span of 0.5 take 0.125 turn.
    return static_cast<double>(bytes) / static_cast<double>(parentBytes) * span;
}

// A folder's children as far as its ring can show them: up to the first
// whose arc would be too small.
std::vector<StorageItem> shownChildren(const StorageMap& map, const StorageItem& folder, double span) {
    std::vector<StorageItem> shown;
    if (folder.bytes < 1) return shown;
    map.visitChildren(folder.path, [&](const StorageItem& child) {
        // False ends the visit, which is right only because children come largest first. In a
        // folder spanning 0.1 turn, a child needs more than 3 % of the folder's bytes.
        if (!(arcShare(child.bytes, folder.bytes, span) > kSmallestShare)) return false;
        shown.push_back(child);
        return true;
    });
    return shown;
}

} // namespace

std::int64_t sunburstTotal(const std::vector<StorageItem>& items) {
    std::int64_t sum = 0;
    for (const StorageItem& item : items)
        if (__builtin_add_overflow(sum, item.bytes, &sum)) return std::numeric_limits<std::int64_t>::max();
    return sum;
}

void layoutSunburst(const std::vector<StorageItem>& items, std::int64_t parentBytes, int ring,
                    std::optional<QColor> color, double start, double span, const StorageMap& map,
                    std::vector<SunburstArc>& into) {
    if (parentBytes < 1 || items.empty()) return;
    double s = start;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const StorageItem& item = items[i];
        const double share = arcShare(item.bytes, parentBytes, span);
        // Ends the list instead of skipping one item, so `items` must be sorted largest first.
        if (!(share > kSmallestShare)) break;
        const QColor arcColor = color.value_or(storagePalette()[i % storagePalette().size()]);
        // Items of 60 and 40 bytes over 100 get 0 to 0.6 and 0.6 to 1; a 30-byte child of the
        // first then gets 0 to 0.3 one ring further out.
        into.push_back({item, ring, s, s + share, arcColor});
        if (item.isFolder && ring + 1 < static_cast<int>(kRingBands.size()))
            layoutSunburst(shownChildren(map, item, share), item.bytes, ring + 1, arcColor, s, share, map, into);
        s += share;
    }
}

std::vector<SunburstArc> layoutArcs(const std::vector<StorageItem>& items, const StorageMap& map) {
    std::vector<StorageItem> sorted = items;
    // Sorts a copy, so the caller's order stays as it was.
    std::ranges::stable_sort(sorted, std::ranges::greater{}, &StorageItem::bytes);
    std::vector<SunburstArc> arcs;
    layoutSunburst(sorted, sunburstTotal(items), 0, std::nullopt, 0, 1, map, arcs);
    return arcs;
}

// A span of 0.004 loses 0.0008 at each end; from 0.006 on the cap of 0.0012 holds.
double arcGap(const SunburstArc& arc) { return std::min(0.2 * (arc.to - arc.from), kLargestGap); }

QPointF sunburstCenter(QSizeF size) { return {size.width() / 2, size.height() / 2}; }

double sunburstRadius(QSizeF size) { return std::min(size.width(), size.height()) / 2; }

std::optional<int> ringAt(QPointF point, QSizeF size) {
    const QPointF offset = point - sunburstCenter(size);
    // The floor of 1 keeps a widget without any size from dividing by zero.
    const double d = std::hypot(offset.x(), offset.y()) / std::max(1.0, sunburstRadius(size));
    for (std::size_t ring = 0; ring < kRingBands.size(); ++ring)
        if (d >= kRingBands[ring].inner && d <= kRingBands[ring].outer) return static_cast<int>(ring);
    return std::nullopt;
}

double turnAt(QPointF point, QSizeF size) {
    const QPointF c = sunburstCenter(size);
    // With x first and y flipped, the angle is 0 straight up and grows clockwise. A point directly
    // to the left gives -0.25, which becomes 0.75 below.
    double t = std::atan2(point.x() - c.x(), c.y() - point.y()) / (2 * std::numbers::pi);
    if (t < 0) t += 1;
    return t;
}

const SunburstArc* hitTest(const std::vector<SunburstArc>& arcs, QPointF point, QSizeF size) {
    const std::optional<int> ring = ringAt(point, size);
    if (!ring) return nullptr;
    const double t = turnAt(point, size);
    // The span is half open, so an edge shared by two arcs belongs to the later one alone.
    const auto found = std::ranges::find_if(
        arcs, [&](const SunburstArc& arc) { return arc.ring == *ring && arc.from <= t && t < arc.to; });
    return found == arcs.end() ? nullptr : &*found;
}

bool inCentreDisc(QPointF point, QSizeF size) {
    const QPointF offset = point - sunburstCenter(size);
    return std::hypot(offset.x(), offset.y()) < kDiscRadius * sunburstRadius(size);
}

QPainterPath sector(QPointF center, double inner, double outer, double from, double to) {
    // QPainterPath counts degrees anticlockwise with y up; the screen's y
    // points down, so the chart's clockwise radians become negative degrees.
    const auto degrees = [](double radians) { return -radians * 180 / std::numbers::pi; };
    const QRectF outerBox(center.x() - outer, center.y() - outer, 2 * outer, 2 * outer);
    const QRectF innerBox(center.x() - inner, center.y() - inner, 2 * inner, 2 * inner);
    const double sweep = degrees(to) - degrees(from);
    QPainterPath path;
    path.arcMoveTo(outerBox, degrees(from));
    path.arcTo(outerBox, degrees(from), sweep);
    // arcTo() first draws a straight line to the start of the inner arc, which makes one side of
    // the segment; closing the path makes the other.
    path.arcTo(innerBox, degrees(to), -sweep);
    path.closeSubpath();
    return path;
}

} // namespace velmora
