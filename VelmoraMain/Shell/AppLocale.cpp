#include "Shell/AppLocale.h"

#include "Controls/DateText.h"

#include <QLocale>

#include <algorithm>

namespace velmora {
namespace {

// The value in force for one category, in the C library's order.
QByteArray categoryValue(const char* category) {
    for (const char* variable : {"LC_ALL", category, "LANG"}) {
        QByteArray value = qgetenv(variable);
        if (!value.isEmpty()) return value;
    }
    return {};
}

// "C" and "POSIX" are the portable locale every system has, in force where
// the user chose none; an encoding (C.UTF-8) or a modifier changes nothing.
bool namesNoLocale(const QByteArray& value) {
    qsizetype end = value.size();
    for (const char mark : {'.', '@'})
        if (const qsizetype at = value.indexOf(mark); at >= 0) end = std::min(end, at);
    const QByteArray name = value.left(end);
    return name.isEmpty() || name == "C" || name == "POSIX";
}

} // namespace

void useUsersLocale() {
    // The default locale is the system's, which reads the same variables
    // category by category; only what names nothing is replaced. Qt's
    // system locale writes a date of the C locale as "17 Dec 2026".
    const QLocale czech(QLocale::Czech, QLocale::Czechia);
    const QByteArray time = categoryValue("LC_TIME");
    const bool datesNamed = !namesNoLocale(time);
    const bool numbersNamed = !namesNoLocale(categoryValue("LC_NUMERIC"));
    if (!numbersNamed) QLocale::setDefault(czech);
    if (datesNamed != numbersNamed) useDatesLocale(datesNamed ? QLocale(QString::fromLocal8Bit(time)) : czech);
}

} // namespace velmora
