#include "Controls/KeptKeys.h"

#include "Controls/KeyboardFocus.h"

#include <QLayout>
#include <QWidget>

namespace velmora {
namespace {

// A Tab chain that wanders through a whole window ends well before this.
constexpr int kChainSteps = 2000;

bool canTakeKeys(const QWidget& control) {
    return control.isEnabled() && control.isVisible() && (control.focusPolicy() & Qt::TabFocus) &&
           !discardsWork(&control);
}

QStringList placeOf(const QWidget& control, const QWidget& content) {
    QStringList names;
    for (const QWidget* up = control.parentWidget(); up && up != &content; up = up->parentWidget())
        if (!up->objectName().isEmpty()) names << up->objectName();
    return names;
}

// The controls of the content shown now that Tab could reach; the old
// content is hidden, waiting to be deleted.
QList<QWidget*> shownControls(const QWidget& content) {
    QList<QWidget*> controls = content.findChildren<QWidget*>();
    controls.removeIf([&](const QWidget* control) {
        return !control->isVisibleTo(&content) || !(control->focusPolicy() & Qt::TabFocus);
    });
    return controls;
}

int positionOf(const QWidget& control, const QWidget& content) {
    const QStringList place = placeOf(control, content);
    int position = 0;
    for (const QWidget* other : shownControls(content)) {
        if (other == &control) return position;
        if (other->metaObject()->className() == QByteArray(control.metaObject()->className()) &&
            placeOf(*other, content) == place)
            ++position;
    }
    return position;
}

// The nearest control before `control` in the Tab chain, inside the content, that can take the keys.
QWidget* nearestBefore(QWidget& control, const QWidget& content) {
    int steps = 0;
    for (QWidget* candidate = control.previousInFocusChain(); candidate && candidate != &control && steps < kChainSteps;
         candidate = candidate->previousInFocusChain(), ++steps)
        if (content.isAncestorOf(candidate) && canTakeKeys(*candidate)) return candidate;
    return nullptr;
}

// Where Tab would take keys that wait on the content.
QWidget* firstInside(QWidget& content) {
    int steps = 0;
    for (QWidget* candidate = content.nextInFocusChain(); candidate && candidate != &content && steps < kChainSteps;
         candidate = candidate->nextInFocusChain(), ++steps)
        if (content.isAncestorOf(candidate) && canTakeKeys(*candidate)) return candidate;
    return nullptr;
}

} // namespace

void dropLater(QLayout& layout) {
    while (QLayoutItem* item = layout.takeAt(0)) {
        if (QLayout* inner = item->layout()) dropLater(*inner);
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

void showNow(QLayout& layout) {
    for (int i = 0; i < layout.count(); ++i) {
        QLayoutItem* item = layout.itemAt(i);
        if (QLayout* inner = item->layout()) showNow(*inner);
        // A widget the page hid on purpose stays hidden.
        QWidget* widget = item->widget();
        if (widget && widget->isHidden() && !widget->testAttribute(Qt::WA_WState_ExplicitShowHide)) widget->show();
    }
}

void KeptKeys::leave(const QWidget& content) {
    QWidget* held = content.window()->focusWidget();
    // Keys waiting on the content itself keep waiting for their control.
    if (!held || held == &content || !content.isAncestorOf(held)) return;
    m_held = held;
    m_name = held->objectName();
    m_place = placeOf(*held, content);
    m_kind = held->metaObject()->className();
    m_position = positionOf(*held, content);
    m_waiting = true;
    m_parkedYet = false;
}

QWidget* KeptKeys::counterpart(const QWidget& content) const {
    const QList<QWidget*> controls = shownControls(content);
    QList<QWidget*> samePlace;
    for (QWidget* control : controls)
        if (placeOf(*control, content) == m_place) samePlace << control;
    if (!m_name.isEmpty())
        for (QWidget* control : samePlace)
            if (control->objectName() == m_name) return control;
    int position = 0;
    for (QWidget* control : samePlace) {
        if (m_kind != control->metaObject()->className()) continue;
        if (position++ == m_position) return control;
    }
    for (QWidget* control : controls)
        if (m_kind == control->metaObject()->className() && canTakeKeys(*control)) return control;
    return nullptr;
}

void KeptKeys::arrive(QWidget& content, bool settled) {
    if (!m_waiting) return;
    QWidget* now = content.window()->focusWidget();
    // They never left their control (in a window that is not active, Qt
    // leaves them on it even once it is hidden); or the user moved them
    // while they waited, or left the page: they are the user's again.
    const bool stayed = now && now == m_held && now->isVisible();
    if (stayed || (m_parkedYet && now != m_parked) || !content.isVisible()) {
        m_waiting = false;
        return;
    }
    QWidget* control = counterpart(content);
    if (control && discardsWork(control)) {
        m_waiting = false;
        return;
    }
    QWidget* target = control && canTakeKeys(*control) ? control : nullptr;
    if (!target && settled) {
        target = control ? nearestBefore(*control, content) : nullptr;
        if (!target) target = firstInside(content);
        if (!target) {
            m_waiting = false;
            return;
        }
    }
    if (target) {
        // In a window that is not active, this is where its keys come back to.
        target->setFocus(Qt::OtherFocusReason);
        m_waiting = false;
        return;
    }
    if (now != &content) content.setFocus(Qt::OtherFocusReason);
    m_parked = &content;
    m_parkedYet = true;
}

} // namespace velmora
