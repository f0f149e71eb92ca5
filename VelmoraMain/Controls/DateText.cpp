#include "Controls/DateText.h"

#include <QLocale>
#include <QRegularExpression>

#include <chrono>

namespace velmora {
namespace {

QDateTime localDateTime(Date date) {
    return QDateTime::fromSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::seconds>(date.time_since_epoch()).count());
}

QString withWholeYear(QString format) {
    static const QRegularExpression twoDigitYear(QStringLiteral("(?<!y)yy(?!y)"));
    return format.replace(twoDigitYear, QStringLiteral("yyyy"));
}

} // namespace

QString dateTimeText(const QDateTime& moment) {
    const QLocale locale;
    return locale.toString(moment, withWholeYear(locale.dateTimeFormat(QLocale::ShortFormat)));
}

QString dateTimeText(Date date) { return dateTimeText(localDateTime(date)); }

QString dayText(Date date) {
    const QLocale locale;
    return locale.toString(localDateTime(date).date(), withWholeYear(locale.dateFormat(QLocale::ShortFormat)));
}

} // namespace velmora
