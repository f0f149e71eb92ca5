#include "Controls/PlainMessageBox.h"

#include <QLabel>

namespace velmora {

void setPlainTexts(QMessageBox& box, const QString& text, const QString& informativeText) {
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setInformativeText(informativeText);
    // The box makes its message label on the first informative text and gives
    // it the automatic format, whatever setTextFormat() said before.
    if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
}

} // namespace velmora
