// The app's locale, chosen by a fresh process from its environment: the
// user's for dates and numbers wherever the environment names one, Czech
// where it names none. Every other app test runs in Czech by its own choice.
#include "Controls/ByteText.h"
#include "Controls/DateText.h"

#include <QLocale>
#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {
namespace {

// One environment for the probe and the locales its output must follow. A null numbersAs means
// that numbers go with the dates.
struct LocaleCase {
    const char* rule;
    std::vector<std::pair<const char*, const char*>> environment;
    const char* writesAs;  // the locale whose forms the app's dates and numbers take
    const char* numbersAs = nullptr;  // where numbers follow another locale than dates
};

void PrintTo(const LocaleCase& c, std::ostream* out) { *out << c.rule; }

// What the probe writes, made here under the expected locales.
QString linesIn(const QLocale& dates, const QLocale& numbers) {
    // A default-constructed QLocale copies the current default. It is put back at the end, since
    // setDefault() acts on the whole process and would leak into later tests.
    const QLocale before;
    const Date date{std::chrono::seconds{1'797'516'300}};
    // The text functions take no locale and read the default, so it is switched before the date
    // lines and again before the number lines.
    QLocale::setDefault(dates);
    QString lines = dateTimeText(date) + QLatin1Char('\n') + dayText(date) + QLatin1Char('\n');
    QLocale::setDefault(numbers);
    // The grouped number tells the locales apart: 1234567 is 1,234,567 in en_US but 1.234.567 in
    // de_DE.
    lines += byteText(316'100'000) + QLatin1Char('\n') + QLocale().toString(qint64{1'234'567}) + QLatin1Char('\n');
    QLocale::setDefault(before);
    return lines;
}

QString linesIn(const QLocale& locale) { return linesIn(locale, locale); }

class AppLocale : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(AppLocale, FollowsTheUsersLocaleAndCzechWhereNoneIsSet) {
    const LocaleCase& c = GetParam();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Clears whatever the machine running the tests has set. Otherwise its own LC_ALL would
    // override a row's LANG, and the "unset" row would not be unset. The row's variables go in
    // only afterwards.
    for (const char* name : {"LC_ALL", "LC_TIME", "LC_NUMERIC", "LC_MONETARY", "LC_MESSAGES", "LANG", "LANGUAGE"})
        environment.remove(QString::fromLatin1(name));
    for (const auto& [name, value] : c.environment)
        environment.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    // The environment is given to a new process, so a row cannot disturb this one or the rows
    // after it.
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(VELMORA_LOCALE_PROBE), {});
    // Also false when the probe could not be started, so the test stops here with the reason
    // before an exit code is read.
    ASSERT_TRUE(probe.waitForFinished(60'000)) << probe.errorString().toStdString();
    ASSERT_EQ(probe.exitCode(), 0);
    const QString written = QString::fromUtf8(probe.readAllStandardOutput());
    const QLocale dates(QString::fromLatin1(c.writesAs));
    EXPECT_EQ(written, linesIn(dates, c.numbersAs ? QLocale(QString::fromLatin1(c.numbersAs)) : dates));
    // Guards the row itself: if the expected locale wrote the same lines as Czech, the comparison
    // above would pass even for an app that ignored the environment.
    if (std::string_view(c.writesAs) != "cs_CZ") {
        EXPECT_NE(written, linesIn(QLocale(QLocale::Czech, QLocale::Czechia))) << "the row tells the locales apart";
    }
}

// The rows follow the POSIX order: a non-empty LC_ALL wins, then the category's own variable, then
// LANG. C and POSIX, with an encoding or without, give Czech for what they govern. So
// LANG=en_US.UTF-8 with LC_TIME=C writes Czech dates and American numbers.
INSTANTIATE_TEST_SUITE_P(
    Environments, AppLocale,
    ::testing::Values(
        LocaleCase{"unset", {}, "cs_CZ"},
        LocaleCase{"c", {{"LANG", "C"}}, "cs_CZ"},
        LocaleCase{"posix", {{"LC_ALL", "POSIX"}}, "cs_CZ"},
        LocaleCase{"cWithAnEncoding", {{"LANG", "C.UTF-8"}}, "cs_CZ"},
        LocaleCase{"empty", {{"LANG", ""}, {"LC_ALL", ""}}, "cs_CZ"},
        LocaleCase{"english", {{"LANG", "en_US.UTF-8"}}, "en_US"},
        LocaleCase{"german", {{"LANG", "de_DE.UTF-8"}}, "de_DE"},
        LocaleCase{"czech", {{"LANG", "cs_CZ.UTF-8"}}, "cs_CZ"},
        LocaleCase{"allOverridesLang", {{"LANG", "de_DE.UTF-8"}, {"LC_ALL", "en_US.UTF-8"}}, "en_US"},
        LocaleCase{"allSetToCOverridesLang", {{"LANG", "de_DE.UTF-8"}, {"LC_ALL", "C"}}, "cs_CZ"},
        LocaleCase{"emptyAllFallsToLang", {{"LANG", "de_DE.UTF-8"}, {"LC_ALL", ""}}, "de_DE"},
        LocaleCase{"datesAndNumbersNamedOverCLang",
                   {{"LANG", "C"}, {"LC_TIME", "de_DE.UTF-8"}, {"LC_NUMERIC", "de_DE.UTF-8"}}, "de_DE"},
        LocaleCase{"timeSetToCAlone", {{"LC_TIME", "C"}}, "cs_CZ"},
        LocaleCase{"timeSetToCOverEnglish", {{"LANG", "en_US.UTF-8"}, {"LC_TIME", "C"}}, "cs_CZ", "en_US"},
        LocaleCase{"timeSetToPosixOverGerman", {{"LANG", "de_DE.UTF-8"}, {"LC_TIME", "POSIX"}}, "cs_CZ", "de_DE"},
        LocaleCase{"numbersSetToCOverEnglish", {{"LANG", "en_US.UTF-8"}, {"LC_NUMERIC", "C.UTF-8"}}, "en_US", "cs_CZ"},
        LocaleCase{"allOverridesTimeSetToC", {{"LANG", "C"}, {"LC_TIME", "C"}, {"LC_ALL", "en_US.UTF-8"}}, "en_US"}),
    [](const auto& info) { return std::string(info.param.rule); });

} // namespace
} // namespace velmora
