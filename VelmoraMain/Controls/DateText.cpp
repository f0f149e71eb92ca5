/*
 * Turns moments into text in one shared locale: a Date becomes a local QDateTime, the locale's
 * short format gets a whole year, and the same locale writes it out. The locale is looked up on
 * each call, so text already made keeps its form when useDatesLocale() sets another.
 */
#include "Controls/DateText.h"

#include <QLocale>
#include <QRegularExpression>

#include <chrono>

namespace velmora {
namespace {

// Set once at start, before any page is drawn; read on the window's thread only.
std::optional<QLocale>& chosenDatesLocale() {
    static std::optional<QLocale> locale;
    return locale;
}

QDateTime localDateTime(Date date) {
    return QDateTime::fromSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::seconds>(date.time_since_epoch()).count());
}

QString withWholeYear(QString format) {
    // Matches exactly two y's between other characters: "dd.MM.yy" becomes "dd.MM.yyyy", while a
    // format that already holds "yyyy" passes unchanged.
    static const QRegularExpression twoDigitYear(QStringLiteral("(?<!y)yy(?!y)"));
    return format.replace(twoDigitYear, QStringLiteral("yyyy"));
}

} // namespace

void useDatesLocale(std::optional<QLocale> locale) { chosenDatesLocale() = std::move(locale); }

QLocale datesLocale() { return chosenDatesLocale().value_or(QLocale()); }

QString dateTimeText(const QDateTime& moment) {
    const QLocale locale = datesLocale();
    return locale.toString(moment, withWholeYear(locale.dateTimeFormat(QLocale::ShortFormat)));
}

QString dateTimeText(Date date) { return dateTimeText(localDateTime(date)); }

QString dayText(Date date) {
    const QLocale locale = datesLocale();
    return locale.toString(localDateTime(date).date(), withWholeYear(locale.dateFormat(QLocale::ShortFormat)));
}

QString timeOfDayText(Date date) {
    return datesLocale().toString(localDateTime(date).time(), QLocale::ShortFormat);
}

} // namespace velmora
