/*
 * Steps in front of Fusion for a few elements and passes the others on to it. drawPrimitive()
 * replaces check boxes and focus rectangles outright, while drawControl() lets Fusion draw tabs
 * and buttons first and then lays a ring on top. The painter belongs to the caller, so each piece
 * of custom drawing saves its state and restores it afterwards.
 */
#include "Theme/DarkStyle.h"

#include "Theme/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>

namespace velmora {

namespace {

constexpr double kDisabledOpacity = 0.35;

// The keyboard's mark: an accent ring of `width` along `rect`.
void drawRing(QPainter& painter, const QRectF& rect, double width) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Theme::accent(), width));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect, 4, 4);
    painter.restore();
}

// Draws a square box centred in the option's rectangle, 2 less than its shorter side: an 18 by 16
// rectangle gives a side of 14. The mark scales with that side, so the same code serves check
// boxes of different sizes.
void drawCheck(const QStyleOption& option, QPainter& painter) {
    const bool enabled = option.state.testFlag(QStyle::State_Enabled);
    const bool ticked = option.state.testFlag(QStyle::State_On);
    const bool partly = option.state.testFlag(QStyle::State_NoChange);
    const double side = std::min(option.rect.width(), option.rect.height()) - 2.0;
    QRectF box(0, 0, side, side);
    box.moveCenter(QRectF(option.rect).center());

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so that fill, mark and outline all fade together.
    if (!enabled) painter.setOpacity(kDisabledOpacity);
    if (ticked || partly) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::accent());
        painter.drawRoundedRect(box, 3.5, 3.5);
        // The stroke is an eighth of the side but at least 1.5: a side of 14 gives 1.75, while a
        // side of 10 would give 1.25 and is raised.
        QPen mark(Theme::ink(), std::max(1.5, side / 8), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(mark);
        painter.setBrush(Qt::NoBrush);
        const QRectF in = box.adjusted(side * 0.22, side * 0.22, -side * 0.22, -side * 0.22);
        // The bar stands for a partly ticked box only; should both flags be set, the full tick
        // wins.
        if (partly && !ticked) {
            painter.drawLine(QPointF(in.left(), in.center().y()), QPointF(in.right(), in.center().y()));
        } else {
            // One path rather than two lines, so the pen's round join applies at the tick's lower
            // corner.
            QPainterPath tick;
            tick.moveTo(in.left(), in.top() + in.height() * 0.55);
            tick.lineTo(in.left() + in.width() * 0.38, in.bottom());
            tick.lineTo(in.right(), in.top());
            painter.drawPath(tick);
        }
    } else {
        // A disabled box does not react to the pointer, as it cannot be changed.
        const bool hovered = enabled && option.state.testFlag(QStyle::State_MouseOver);
        painter.setBrush(withAlpha(Theme::gloss(), 0.08));
        painter.setPen(QPen(hovered ? Theme::accent() : withAlpha(Theme::text(), 0.7), 1.5));
        // The inset is half the pen's width of 1.5, which keeps the outer edge of the stroke
        // inside the box.
        painter.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 3, 3);
    }
    painter.restore();
}

} // namespace

// QProxyStyle takes ownership of the Fusion style it is given.
DarkStyle::DarkStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void DarkStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const {
    // Both elements share one drawing, so boxes in lists and on their own look alike. Returning
    // early keeps Fusion's box from being drawn as well.
    if (element == PE_IndicatorCheckBox || element == PE_IndicatorItemViewItemCheck) {
        drawCheck(*option, *painter);
        return;
    }
    if (element == PE_FrameFocusRect) {
        // Focus that came by mouse draws nothing at all; falling through to Fusion here would
        // bring its own frame back.
        if (!option->state.testFlag(State_KeyboardFocusChange)) return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(Theme::accent(), 1.5));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(option->rect).adjusted(0.75, 0.75, -0.75, -0.75), 3, 3);
        painter->restore();
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void DarkStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const {
    // QFocusFrame, round a scroll area that holds the keys: Fusion draws none.
    if (element == CE_FocusFrame) {
        if (option->state.testFlag(State_KeyboardFocusChange))
            drawRing(*painter, QRectF(option->rect).adjusted(1, 1, -1, -1), 2);
        return;
    }
    // Fusion goes first, since its tab or button fill would otherwise cover the rings below.
    QProxyStyle::drawControl(element, option, painter, widget);
    // Fusion marks the tab that holds the keys with a line a shade off its
    // fill; the tab wears the accent ring instead.
    const QStyle::State keyboardFocus = State_HasFocus | State_KeyboardFocusChange;
    // The masked comparison asks for both flags; a plain non-zero test would also ring a tab that
    // has only one of them.
    if (element == CE_TabBarTab && (option->state & keyboardFocus) == keyboardFocus)
        drawRing(*painter, QRectF(option->rect).adjusted(2.5, 2.5, -2.5, -1.5), 2);
    // Fusion's hairline round a plain button reads faintly on the dark card;
    // it wears the ring of the app's own buttons.
    if (element == CE_PushButton && (option->state & keyboardFocus) == keyboardFocus)
        drawRing(*painter, QRectF(option->rect).adjusted(1, 1, -1, -1), 2);
}

} // namespace velmora
