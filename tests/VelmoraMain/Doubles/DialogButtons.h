// DialogButtons.h: the confirmation dialog a walk-through waits for and answers.
//
// dialogButton() waits until one of the window's message boxes is visible and
// answers its button labelled `text`; nothing when no box appears or it has
// no such button.
#pragma once

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QWidget>

namespace velmora::test {

inline QAbstractButton* dialogButton(QWidget& window, const QString& text) {
    QMessageBox* dialog = nullptr;
    const bool shown = QTest::qWaitFor([&] {
        for (QMessageBox* box : window.findChildren<QMessageBox*>())
            if (box->isVisible()) dialog = box;
        return dialog != nullptr;
    });
    if (!shown) return nullptr;
    for (QAbstractButton* button : dialog->buttons())
        if (button->text() == text) return button;
    return nullptr;
}

} // namespace velmora::test
