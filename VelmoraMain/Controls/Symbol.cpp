/*
 * Paints a named symbol into a box in one colour, from one of two sources. paintSymbol() first
 * lets drawPath() try the name on a 16 × 16 grid stretched over the box. Only when that reports
 * nothing drawn does it look the name up in the table of theme icons, fetch a pixmap at the
 * device's resolution, recolour it and draw it. The painter's state is restored between the two,
 * because the second works in the box's own coordinates.
 */
#include "Controls/Symbol.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPixmap>

#include <array>
#include <cmath>
#include <utility>

namespace velmora {

namespace {

// Searched from the top for names drawPath() turned down, so an entry for a name drawn there would
// have no effect.
constexpr std::pair<std::string_view, const char*> kThemeIcons[] = {
    {"house", "user-home-symbolic"},
    {"puzzlepiece", "application-x-addon-symbolic"},
    {"doc.on.doc", "edit-copy-symbolic"},
    {"internaldrive", "drive-harddisk-symbolic"},
    {"gauge.with.needle", "power-profile-performance-symbolic"},
    {"power", "system-shutdown-symbolic"},
    {"gearshape.2", "emblem-system-symbolic"},
    {"clock.arrow.circlepath", "document-open-recent-symbolic"},
    {"checkmark.circle", "emblem-ok-symbolic"},
    {"exclamationmark.triangle", "dialog-warning-symbolic"},
    {"lock", "changes-prevent-symbolic"},
    {"info.circle", "dialog-information-symbolic"},
    {"folder", "folder-symbolic"},
    {"doc", "text-x-generic-symbolic"},
    {"chevron.up", "go-up-symbolic"},
    {"chevron.right", "go-next-symbolic"},
    {"xmark", "window-close-symbolic"},
    {"magnifyingglass", "system-search-symbolic"},
    {"trash", "user-trash-symbolic"},
    {"play.circle", "media-playback-start-symbolic"},
    {"pause.circle", "media-playback-pause-symbolic"},
    {"star.fill", "starred-symbolic"},
    {"shield.fill", "security-high-symbolic"},
    {"leaf.fill", "emoji-nature-symbolic"},
    {"flame.fill", "weather-clear-symbolic"},
};

// A four-pointed glint centred at `c` with arm length `r`.
QPainterPath glint(QPointF c, double r) {
    // Sets how close to the centre the sides are pulled: for r = 5.5, w is 1.54 and each control
    // point lies about 0.62 from the centre on both axes, which leaves four thin arms.
    const double w = r * 0.28;
    QPainterPath path;
    path.moveTo(c.x(), c.y() - r);
    path.quadTo(c.x() + w * 0.4, c.y() - w * 0.4, c.x() + r, c.y());
    path.quadTo(c.x() + w * 0.4, c.y() + w * 0.4, c.x(), c.y() + r);
    path.quadTo(c.x() - w * 0.4, c.y() + w * 0.4, c.x() - r, c.y());
    path.quadTo(c.x() - w * 0.4, c.y() - w * 0.4, c.x(), c.y() - r);
    path.closeSubpath();
    return path;
}

// The outline mirrors itself about x = 8: every point at x on the right has its partner at 16 - x,
// such as 14 and 2 or 12 and 4. Keep the pairs when changing a point.
QPainterPath shield() {
    QPainterPath path;
    path.moveTo(8, 1);
    path.lineTo(14, 3.2);
    path.cubicTo(14, 9, 12, 12.8, 8, 15);
    path.cubicTo(4, 12.8, 2, 9, 2, 3.2);
    path.closeSubpath();
    return path;
}

// Paths on a 16 × 16 grid; fills are the symbol's colour, strokes too.
bool drawPath(QPainter& painter, std::string_view symbol, const QColor& color) {
    // The width is in grid units and scales with the box: 1.6 becomes 3.2 pixels in a 32-pixel
    // box.
    QPen pen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    if (symbol == "sparkles") {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(glint({6.5, 9.5}, 5.5));
        painter.drawPath(glint({12.5, 3.5}, 3));
        painter.drawPath(glint({12.5, 12.5}, 2.3));
        return true;
    }
    if (symbol == "wand.and.stars") {
        painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(2, 14), QPointF(10, 6));
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(glint({12, 4}, 3.2));
        painter.drawPath(glint({5.5, 3}, 2));
        painter.drawPath(glint({13, 10.5}, 2));
        return true;
    }
    if (symbol == "hand.raised") {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        QPainterPath hand;
        hand.addRoundedRect(QRectF(4, 7, 8.4, 8), 3, 3);
        // The outer two fingers start lower than the middle two. All are 8 long and end at y 11.2
        // or 9.5, well inside the palm that begins at 7, so no gap shows between them.
        for (double x : {4.0, 6.2, 8.4, 10.6}) hand.addRoundedRect(QRectF(x, x == 4.0 || x == 10.6 ? 3.2 : 1.5, 1.8, 8), 0.9, 0.9);
        QPainterPath thumb;
        thumb.addRoundedRect(QRectF(0, 0, 1.9, 6), 0.95, 0.95);
        QTransform turn;
        // Qt applies the transform added last first: the thumb turns 35 degrees about its own top
        // left corner, and that corner then lands on (13.9, 6.2).
        turn.translate(13.9, 6.2);
        turn.rotate(35);
        hand.addPath(turn.map(thumb));
        // Merges the overlapping pieces into one outline. Under the path's default odd-even fill,
        // the places where fingers and palm overlap would otherwise come out as holes.
        painter.drawPath(hand.simplified());
        return true;
    }
    if (symbol == "square.grid.2x2") {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        for (double x : {2.0, 9.0})
            for (double y : {2.0, 9.0}) painter.drawRoundedRect(QRectF(x, y, 5, 5), 1.3, 1.3);
        return true;
    }
    if (symbol == "arrow.clockwise") {
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // A circle open at the top left, run clockwise, the head where it ends.
        painter.drawArc(QRectF(2.2, 2.2, 11.6, 11.6), 100 * 16, -320 * 16);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // From 100 degrees back by 320 the arc ends at the equivalent of 140, near (3.6, 4.3),
        // just beside this corner at (4.4, 3.3).
        painter.drawPolyline(std::array<QPointF, 3>{QPointF(0.9, 3.9), QPointF(4.4, 3.3), QPointF(4.3, 6.9)}.data(), 3);
        return true;
    }
    if (symbol == "chevron.left") {
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(std::array<QPointF, 3>{QPointF(10.5, 2.5), QPointF(5, 8), QPointF(10.5, 13.5)}.data(), 3);
        return true;
    }
    if (symbol == "arrow.down.circle") {
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(8, 8), 6.4, 6.4);
        painter.drawLine(QPointF(8, 4.6), QPointF(8, 11));
        painter.drawPolyline(std::array<QPointF, 3>{QPointF(5.2, 8.4), QPointF(8, 11.2), QPointF(10.8, 8.4)}.data(), 3);
        return true;
    }
    if (symbol == "checkmark.shield" || symbol == "lock.shield") {
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shield());
        if (symbol == "checkmark.shield") {
            painter.drawPolyline(std::array<QPointF, 3>{QPointF(5.3, 8), QPointF(7.3, 10), QPointF(10.8, 6.2)}.data(), 3);
        } else {
            // This pen keeps Qt's default square caps, which carry the shackle's ends from y 6.8
            // down by 0.65 into the body that starts at 7.2.
            painter.setPen(QPen(color, 1.3));
            painter.drawArc(QRectF(6.3, 4.8, 3.4, 4), 0, 180 * 16);
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawRoundedRect(QRectF(5.5, 7.2, 5, 4), 0.8, 0.8);
        }
        return true;
    }
    if (symbol == "checkmark.circle.fill" || symbol == "xmark.octagon.fill") {
        // The shape filled in the colour, the mark cut out of it.
        QPainterPath shape;
        if (symbol == "checkmark.circle.fill") {
            shape.addEllipse(QPointF(8, 8), 7, 7);
        } else {
            // Half the side of a regular octagon whose flat sides lie 7 from the centre: about
            // 2.9, so the corners fall at 5.1 and 10.9 along each side.
            const double k = 7 * std::tan(M_PI / 8);
            shape.moveTo(8 - k, 1);
            for (QPointF p : {QPointF(8 + k, 1), QPointF(15, 8 - k), QPointF(15, 8 + k), QPointF(8 + k, 15),
                              QPointF(8 - k, 15), QPointF(1, 8 + k), QPointF(1, 8 - k)})
                shape.lineTo(p);
            shape.closeSubpath();
        }
        // Only an area can be subtracted from the shape, so the mark's lines are widened into one.
        // The pen gives width, caps and joins; its black is never painted.
        QPainterPathStroker stroker(QPen(Qt::black, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath mark;
        if (symbol == "checkmark.circle.fill") {
            mark.moveTo(4.8, 8.2);
            mark.lineTo(7.1, 10.5);
            mark.lineTo(11.3, 5.8);
        } else {
            mark.moveTo(5.4, 5.4);
            mark.lineTo(10.6, 10.6);
            mark.moveTo(10.6, 5.4);
            mark.lineTo(5.4, 10.6);
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(shape.subtracted(stroker.createStroke(mark)));
        return true;
    }
    // Tells paintSymbol() that nothing was painted and the theme table should be tried.
    return false;
}

} // namespace

void paintSymbol(QPainter& painter, const QRectF& box, std::string_view symbol, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    // Width and height scale separately, so a box that is not square stretches the drawing.
    painter.scale(box.width() / 16.0, box.height() / 16.0);
    const bool drawn = drawPath(painter, symbol, color);
    painter.restore();
    if (drawn) return;

    for (const auto& [name, themeName] : kThemeIcons) {
        if (name != symbol) continue;
        const QIcon icon = QIcon::fromTheme(QLatin1String(themeName));
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        // Rounded up so that a fractional size is never short of pixels: a box 15 wide at ratio
        // 1.5 asks for 23, not 22.
        const QSize pixels(static_cast<int>(std::ceil(box.width() * ratio)), static_cast<int>(std::ceil(box.height() * ratio)));
        QPixmap tinted = icon.pixmap(pixels);
        if (tinted.isNull()) return;
        {
            QPainter tint(&tinted);
            // SourceIn keeps the icon's transparency and replaces its colours with the fill. The
            // block ends this painter before the pixmap is changed and drawn.
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(tinted.rect(), color);
        }
        tinted.setDevicePixelRatio(ratio);
        // The icon may come back smaller than asked for; taking all of it as the source still
        // fills the box.
        painter.drawPixmap(box, tinted, QRectF(tinted.rect()));
        return;
    }
}

} // namespace velmora
