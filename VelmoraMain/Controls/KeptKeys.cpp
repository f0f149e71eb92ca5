#include "Controls/KeptKeys.h"

#include "Controls/KeyboardFocus.h"

#include <QWidget>

namespace velmora {
namespace {

bool canTakeKeys(const QWidget& control) {
    return control.isEnabled() && control.isVisible() && (control.focusPolicy() & Qt::TabFocus) &&
           !discardsWork(&control);
}

QWidget* counterpart(const QWidget& content, const QString& name, const QByteArray& kind) {
    const QList<QWidget*> controls = content.findChildren<QWidget*>();
    if (!name.isEmpty())
        for (QWidget* control : controls)
            if (control->objectName() == name && canTakeKeys(*control)) return control;
    for (QWidget* control : controls)
        if (kind == control->metaObject()->className() && canTakeKeys(*control)) return control;
    return nullptr;
}

} // namespace

void KeptKeys::leave(const QWidget& content) {
    QWidget* held = content.window()->focusWidget();
    if (!held || !content.isAncestorOf(held)) return;
    // Keys Qt parked inside the content keep waiting for the control they left.
    if (m_waiting && held == m_parked) return;
    m_name = held->objectName();
    m_kind = held->metaObject()->className();
    m_waiting = true;
    m_parked = nullptr;
}

void KeptKeys::arrive(const QWidget& content) {
    if (!m_waiting) return;
    QWidget* now = content.window()->focusWidget();
    // The user moved them since they were parked.
    if (m_parked && now != m_parked) {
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
}

} // namespace velmora
