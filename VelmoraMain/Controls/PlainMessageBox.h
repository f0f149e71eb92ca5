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

// Widens the box's message to its longest line, as far as the screen leaves
// room, so that a path or a sentence is not broken after every few words.
// Called again whenever the message changes.
void fitMessageWidth(QMessageBox& box);

} // namespace velmora
