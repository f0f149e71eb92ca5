#include "Controls/KeptKeys.h"

#include "Controls/KeyboardFocus.h"

#include <QWidget>

namespace velmora {
namespace {

bool canTakeKeys(const QWidget& control) {
    return control.isEnabled() && control.isVisible() && (control.focusPolicy() & Qt::TabFocus) &&
           !discardsWork(&control);
}

// A control of the same name is the counterpart, or none while it cannot
// take the keys; without one, the first control of the same kind that can.
QWidget* counterpart(const QWidget& content, const QString& name, const QByteArray& kind) {
    QList<QWidget*> controls = content.findChildren<QWidget*>();
    // The old content is hidden, waiting to be deleted.
    controls.removeIf([&](const QWidget* control) { return !control->isVisibleTo(&content); });
    bool named = false;
    if (!name.isEmpty()) {
        for (QWidget* control : controls) {
            if (control->objectName() != name) continue;
            if (canTakeKeys(*control)) return control;
            named = true;
        }
    }
    if (named) return nullptr;
    for (QWidget* control : controls)
        if (kind == control->metaObject()->className() && canTakeKeys(*control)) return control;
    return nullptr;
}

} // namespace

void KeptKeys::leave(const QWidget& content) {
    QWidget* held = content.window()->focusWidget();
    if (!held || !content.isAncestorOf(held)) return;
    // Keys Qt parked inside the content keep waiting for the control they
    // left, and are parked afresh once the content has gone.
    if (m_waiting && m_parkedYet && held == m_parked) {
        m_parkedYet = false;
        return;
    }
    m_name = held->objectName();
    m_kind = held->metaObject()->className();
    m_waiting = true;
    m_parkedYet = false;
}

void KeptKeys::arrive(const QWidget& content) {
    if (!m_waiting) return;
    QWidget* now = content.window()->focusWidget();
    // The user moved them since they were parked, or left the page: they are
    // the user's again.
    if ((m_parkedYet && now != m_parked) || !content.isVisible()) {
        m_waiting = false;
        return;
    }
    if (QWidget* control = counterpart(content, m_name, m_kind)) {
        // In a window that is not active, this is where its keys come back to.
        control->setFocus(Qt::OtherFocusReason);
        m_waiting = false;
        return;
    }
    m_parked = now;
    m_parkedYet = true;
}

} // namespace velmora
