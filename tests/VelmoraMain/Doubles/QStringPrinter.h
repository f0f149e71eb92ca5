// QStringPrinter.h: how a failed assertion shows a QString.
//
// Without it GoogleTest prints a QString as the bytes of the object, so a
// wrong Czech text reads as a row of hex digits. PrintTo() shows the text
// itself in double quotes, as UTF-8. Every app test includes this header
// through the test program's precompiled headers, so one printer serves
// them all (also inside std::optional and containers).
#pragma once

#include <QString>

#include <ostream>

// QString lives in the global namespace; GoogleTest finds its printer there.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
