// Writes, one per line, a date with its time, a day, a size and a count as
// the app writes them once it has chosen its locale from this process's
// environment; the app's tests start it under the environments they compare.
#include "Controls/ByteText.h"
#include "Controls/DateText.h"
#include "Shell/AppLocale.h"

#include <QLocale>

#include <chrono>
#include <cstdio>

int main() {
    velmora::useUsersLocale();
    const velmora::Date date{std::chrono::seconds{1'797'516'300}};
    const QString lines = velmora::dateTimeText(date) + QLatin1Char('\n') + velmora::dayText(date) +
                          QLatin1Char('\n') + velmora::byteText(316'100'000) + QLatin1Char('\n') +
                          QLocale().toString(qint64{1'234'567}) + QLatin1Char('\n');
    std::fputs(lines.toUtf8().constData(), stdout);
    return 0;
}
