// FocusCheck.h: what the user sees of the keyboard's focus, checked.
//
// focusProblem() looks at the widget holding the keys and answers what is
// wrong with it, or nothing when all is well:
// - it must lie wholly inside every scroll area around it (a painted list:
//   its current row must lie inside the list, and the list inside the rest);
// - a painted list that holds the keys has a current row to mark;
// - taking the focus away must change what the window shows around it
//   strongly (a ring, not a shade): the window is grabbed there with the
//   focus and again without it, and enough pixels must differ by a clear
//   step in some colour channel. The focus is then given back by Tab, so a
//   walk goes on where it was.
// describe() names a widget for a failure message.
#pragma once

#include "Controls/RowList.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

namespace velmora::test {

inline std::string describe(const QWidget* widget) {
    if (!widget) return "nothing";
    std::string text = widget->metaObject()->className();
    if (!widget->objectName().isEmpty()) text += " '" + widget->objectName().toStdString() + "'";
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget); button && !button->text().isEmpty())
        text += " \"" + button->text().toStdString() + "\"";
    return text;
}

// Pixels that differ between two pictures of one place by at least `step` in a channel.
inline int strongChanges(const QImage& first, const QImage& second, int step = 64) {
    const QImage a = first.convertToFormat(QImage::Format_ARGB32);
    const QImage b = second.convertToFormat(QImage::Format_ARGB32);
    if (a.size() != b.size()) return 0;
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int change = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                         std::abs(qBlue(p) - qBlue(q))});
            count += change >= step ? 1 : 0;
        }
    return count;
}

// The part of `widget` its focus mark is about, in the widget's (or, for a
// painted list, its viewport's) coordinates, and the widget those are of.
struct MarkedPart {
    const QWidget* owner;
    QRect rect;
};

inline MarkedPart markedPart(QWidget* widget) {
    if (auto* list = qobject_cast<RowListView*>(widget); list && list->currentIndex().isValid())
        return {list->viewport(), list->visualRect(list->currentIndex())};
    return {widget, widget->rect()};
}

inline std::optional<std::string> outOfView(const MarkedPart& part) {
    for (const QWidget* inside = part.owner; inside && !inside->isWindow(); inside = inside->parentWidget()) {
        const auto* area = qobject_cast<const QAbstractScrollArea*>(inside->parentWidget());
        if (!area || inside != area->viewport()) continue;
        const QRect shown = QRect(part.owner->mapTo(inside, part.rect.topLeft()), part.rect.size());
        if (!inside->rect().contains(shown))
            return "lies outside the visible part of " + describe(area) + " (at y " + std::to_string(shown.y()) +
                   ", height " + std::to_string(shown.height()) + " in " + std::to_string(inside->height()) + ")";
    }
    return std::nullopt;
}

// With `checkLook` false only where the focus is, not how it shows.
inline std::optional<std::string> focusProblem(QWidget* focus, bool checkLook = true) {
    if (!focus) return "nothing holds the keys";
    if (!focus->isVisible()) return describe(focus) + " holds the keys unseen";
    if (auto* list = qobject_cast<RowListView*>(focus); list && !list->currentIndex().isValid())
        return describe(focus) + " holds the keys with no row marked";
    const MarkedPart part = markedPart(focus);
    if (auto out = outOfView(part)) return describe(focus) + " " + *out;
    if (!checkLook) return std::nullopt;

    QWidget* window = focus->window();
    const QRect around =
        QRect(part.owner->mapTo(window, part.rect.topLeft()), part.rect.size()).adjusted(-6, -6, 6, 6) &
        window->rect();
    const QImage shown = window->grab(around).toImage();
    focus->clearFocus();
    const QImage unfocused = window->grab(around).toImage();
    focus->setFocus(Qt::TabFocusReason);
    const int changed = strongChanges(shown, unfocused);
    // A ring round the part, or round the text of a wide check box, changes
    // pixels in proportion to its size; a big area needs no more than a
    // small one's worth to show.
    const int needed = std::clamp((part.rect.width() + part.rect.height()) / 2, 24, 240);
    if (changed < needed)
        return describe(focus) + " shows the focus in " + std::to_string(changed) + " clearly changed pixels, " +
               "fewer than " + std::to_string(needed);
    return std::nullopt;
}

} // namespace velmora::test
