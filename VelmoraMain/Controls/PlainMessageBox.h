// PlainMessageBox.h: message box texts shown exactly as they stand.
//
// QMessageBox reads any text that looks like markup as rich text, so a file
// named "<b>x.log" would appear bold and a "<" in a path would swallow the
// line breaks after it. Dialogs that carry names and paths set their texts
// through here: both the title and the message stay plain text.
#pragma once

#include <QMessageBox>

namespace velmora {

void setPlainTexts(QMessageBox& box, const QString& text, const QString& informativeText);

} // namespace velmora
