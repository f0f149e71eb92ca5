#include "Controls/DateText.h"

#include <QDateTime>
#include <QLocale>

#include <chrono>

namespace velmora {
namespace {

QDateTime localDateTime(Date date) {
    return QDateTime::fromSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::seconds>(date.time_since_epoch()).count());
}

} // namespace

QString dateTimeText(Date date) { return QLocale().toString(localDateTime(date), QLocale::ShortFormat); }

QString dayText(Date date) { return QLocale().toString(localDateTime(date).date(), QLocale::ShortFormat); }

} // namespace velmora
