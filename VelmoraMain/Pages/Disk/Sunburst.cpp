/*
 * Holds the laid-out arcs, the title, the total and the hovered item, and turns mouse events into
 * hover changes and signals. setContent() rebuilds the arcs; painting and the mouse handlers then
 * work from that one list, so a pointer position finds the arc drawn there. Centre and radius are
 * worked out from the widget's size at each paint and hit test, so a resize needs no new layout.
 */
#include "Pages/Disk/Sunburst.h"

#include "Controls/ByteText.h"
#include "Controls/Fonts.h"
#include "Controls/Symbol.h"
#include "Theme/Theme.h"

#include <QMouseEvent>
#include <QPainter>

#include <numbers>

namespace velmora {
namespace {

// Turn 0 becomes -pi/2, which is 12 o'clock with y pointing down; turn 0.25 becomes 0, or 3
// o'clock.
double angle(double turn) { return 2 * std::numbers::pi * turn - std::numbers::pi / 2; }

} // namespace

Sunburst::Sunburst(QWidget* parent) : QWidget(parent) {
    // Without tracking, move events arrive only while a button is held, and the hover would not
    // follow a free pointer.
    setMouseTracking(true);
    setAccessibleName(tr("Graf složek. Stejné údaje jsou v seznamu vlevo."));
}

void Sunburst::setContent(QString title, const std::vector<StorageItem>& items, const StorageMap& map,
                          bool canGoUp) {
    m_title = std::move(title);
    m_arcs = layoutArcs(items, map);
    // The total counts every item, also those too small to get an arc.
    m_total = sunburstTotal(items);
    m_canGoUp = canGoUp;
    // The hovered item may be gone from the new content.
    if (m_hover && std::ranges::none_of(m_arcs, [&](const SunburstArc& arc) { return arc.item.path == m_hover->path; }))
        m_hover.reset();
    update();
}

QString Sunburst::labelName() const {
    return m_hover ? QString::fromStdString(m_hover->name()) : m_title;
}

QString Sunburst::labelBytes() const { return byteText(m_hover ? m_hover->bytes : m_total); }

void Sunburst::setHover(std::optional<StorageItem> item) {
    // Moves within one arc end here, without a repaint.
    if (m_hover == item) return;
    m_hover = std::move(item);
    update();
}

void Sunburst::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSizeF area = size();
    const QPointF c = sunburstCenter(area);
    const double radius = sunburstRadius(area);
    for (const SunburstArc& arc : m_arcs) {
        const double gap = arcGap(arc);
        const RingBand& band = kRingBands.at(static_cast<std::size_t>(arc.ring));
        const QPainterPath path =
            sector(c, band.inner * radius, band.outer * radius, angle(arc.from + gap), angle(arc.to - gap));
        // The hover is a copy of the item, not a pointer into m_arcs, so it survives a new layout
        // and is matched by path.
        const bool hovered = m_hover && m_hover->path == arc.item.path;
        painter.fillPath(path, withAlpha(arc.color, hovered ? 1.0 : band.opacity));
        if (hovered) painter.strokePath(path, QPen(Qt::white, 1.5));
    }

    const double disc = kDiscRadius * radius;
    painter.setPen(QPen(withAlpha(Qt::white, 0.25), 1));
    painter.setBrush(withAlpha(Qt::black, 0.35));
    painter.drawEllipse(c, disc, disc);

    // The label: a column 0.6 R wide, centred on the disc.
    const double width = 0.6 * radius;
    const QFont nameFont = systemFont(14, QFont::DemiBold);
    const QFont bytesFont = systemFont(12);
    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF bytesMetrics(bytesFont);
    const bool chevron = m_canGoUp && !m_hover;
    // Two lines at most; a name with a word wider than the label is cut in the middle instead.
    QString name = labelName();
    const bool wordTooWide = std::ranges::any_of(name.split(QLatin1Char(' ')), [&](const QString& word) {
        return nameMetrics.horizontalAdvance(word) > width;
    });
    if (wordTooWide) name = nameMetrics.elidedText(name, Qt::ElideMiddle, width);
    // The height of 1000 is only room to wrap in; the line below caps the result at two lines.
    const QRectF nameBounds =
        nameMetrics.boundingRect(QRectF(0, 0, width, 1000), Qt::AlignHCenter | Qt::TextWordWrap, name);
    const double nameHeight = std::min(nameBounds.height(), 2 * nameMetrics.lineSpacing());
    const double chevronHeight = chevron ? QFontMetricsF(captionFont()).height() : 0;
    // The whole height is summed before anything is drawn, so that the block of chevron, name and
    // bytes can be centred on the disc.
    const double height = chevronHeight + (chevron ? 2 : 0) + nameHeight + 2 + bytesMetrics.height();
    double y = c.y() - height / 2;
    if (chevron) {
        paintSymbol(painter, QRectF(c.x() - chevronHeight / 2, y, chevronHeight, chevronHeight), "chevron.up",
                    Theme::textSecondary());
        y += chevronHeight + 2;
    }
    painter.setPen(Theme::text());
    painter.setFont(nameFont);
    painter.drawText(QRectF(c.x() - width / 2, y, width, nameHeight), Qt::AlignHCenter | Qt::TextWordWrap, name);
    y += nameHeight + 2;
    painter.setPen(Theme::textSecondary());
    painter.setFont(bytesFont);
    painter.drawText(QRectF(c.x() - width / 2, y, width, bytesMetrics.height()), Qt::AlignHCenter, labelBytes());
}

void Sunburst::mouseMoveEvent(QMouseEvent* event) {
    const SunburstArc* arc = hitTest(m_arcs, event->position(), size());
    // A point in the disc, between two rings or outside the chart hits no arc and clears the
    // hover.
    setHover(arc ? std::optional(arc->item) : std::nullopt);
}

void Sunburst::leaveEvent(QEvent*) { setHover(std::nullopt); }

void Sunburst::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPointF point = event->position();
    if (inCentreDisc(point, size())) {
        if (!m_canGoUp) return;
        setHover(std::nullopt);
        emit goUp();
        return;
    }
    const SunburstArc* arc = hitTest(m_arcs, point, size());
    if (!arc || !arc->item.isFolder) return;
    // A copy, because a slot may call setContent(), which replaces the arcs that `arc` points into
    // while the signal's argument is still in use.
    const std::string path = arc->item.path;
    setHover(std::nullopt);
    emit openFolder(path);
}

} // namespace velmora
