#include "Controls/KeyboardFocus.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QFocusFrame>
#include <QKeyEvent>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>

namespace velmora {
namespace {

constexpr char kDiscardsWork[] = "velmoraDiscardsWork";
// The room left between a control scrolled into view and the edge of its area.
constexpr int kRoom = 8;

bool pressedByEnter(const QObject* watched) {
    const auto* button = qobject_cast<const QAbstractButton*>(watched);
    return button && button->isEnabled() && button->hasFocus() && !qobject_cast<const QCheckBox*>(button) &&
           !qobject_cast<const QRadioButton*>(button);
}

// A widget on a list row (the Trash rows of the findings): its row first,
// then, where the list scrolls by pixels, whatever of it is still outside.
void showInList(QAbstractItemView& view, const QWidget& widget) {
    QWidget* viewport = view.viewport();
    const auto placed = [&] { return QRect(widget.mapTo(viewport, QPoint(0, 0)), widget.size()); };
    if (const QModelIndex row = view.indexAt(placed().center()); row.isValid()) view.scrollTo(row);
    if (view.verticalScrollMode() != QAbstractItemView::ScrollPerPixel) return;
    const QRect rect = placed();
    int shift = 0;
    if (rect.bottom() >= viewport->height()) shift = rect.bottom() - viewport->height() + 1;
    if (rect.top() - shift < 0) shift = rect.top();  // taller than the list: its top shows
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() + shift);
}

// Every scroll area around `widget`, innermost first, scrolls it into view.
void bringIntoView(QWidget& widget) {
    for (QWidget* inside = &widget; inside && !inside->isWindow(); inside = inside->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(inside->parentWidget());
        if (!area || inside != area->viewport()) continue;
        if (auto* view = qobject_cast<QAbstractItemView*>(area))
            showInList(*view, widget);
        else if (auto* scroll = qobject_cast<QScrollArea*>(area))
            scroll->ensureWidgetVisible(&widget, kRoom, kRoom);
    }
}

// The nearest control before `from` in the Tab chain that Tab could reach
// and that discards nothing.
QWidget* nearestSafe(QWidget* from) {
    int steps = 0;
    for (QWidget* candidate = from->previousInFocusChain(); candidate && candidate != from && steps < 1000;
         candidate = candidate->previousInFocusChain(), ++steps) {
        if (candidate->window() == from->window() && candidate->isVisible() && candidate->isEnabled() &&
            (candidate->focusPolicy() & Qt::TabFocus) && !discardsWork(candidate))
            return candidate;
    }
    return nullptr;
}

} // namespace

void markDiscardsWork(QWidget* control) { control->setProperty(kDiscardsWork, true); }

bool discardsWork(const QWidget* control) { return control && control->property(kDiscardsWork).toBool(); }

KeyboardFocus::KeyboardFocus(QObject* parent) : QObject(parent) {
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusChanged(now); });
}

bool KeyboardFocus::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::MouseFocusReason && reason != Qt::PopupFocusReason)
            bringIntoView(*static_cast<QWidget*>(watched));
    } else if (event->type() == QEvent::KeyPress && pressedByEnter(watched)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            // A held key presses once.
            if (!key->isAutoRepeat()) static_cast<QAbstractButton*>(watched)->click();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void KeyboardFocus::focusChanged(QWidget* now) {
    // A list draws its own mark on its current row; any other scroll area
    // that holds the keys wears the style's frame.
    const bool framed = qobject_cast<QAbstractScrollArea*>(now) && !qobject_cast<QAbstractItemView*>(now);
    if (framed) {
        if (!m_frame) m_frame = new QFocusFrame(now);
        m_frame->setWidget(now);
    } else if (m_frame) {
        m_frame->setWidget(nullptr);
    }
}

void passDiscardingControls(QWidget& window) {
    QWidget* holder = window.focusWidget();
    if (!discardsWork(holder)) return;
    if (QWidget* safe = nearestSafe(holder))
        safe->setFocus(Qt::OtherFocusReason);
    else
        holder->clearFocus();
}

} // namespace velmora
