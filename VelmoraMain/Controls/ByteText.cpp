/*
 * Turns a signed byte count into localised text. byteText() splits off the sign, picks the largest
 * unit that fits, and has scaledSteps() round to a whole number of that unit's smallest shown
 * decimal. The digits are then cut from that integer, so no floating point is involved.
 */
#include "Controls/ByteText.h"

#include <QLocale>

#include <array>

namespace velmora {

namespace {

struct Unit {
    const char* name;
    int decimals;
};

// Index k is 1000^k bytes.
constexpr std::array<Unit, 7> kUnits{{
    {"", 0}, {"kB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2},
}};

std::uint64_t power10(int exponent) {
    std::uint64_t result = 1;
    for (int i = 0; i < exponent; ++i) result *= 10;
    return result;
}

QString bytesWord(std::uint64_t count) {
    if (count == 1) return QStringLiteral("bajt");
    if (count >= 2 && count <= 4) return QStringLiteral("bajty");
    return QStringLiteral("bajtů");
}

// `magnitude` in steps of 10^-decimals of unit k, rounded half to even.
std::uint64_t scaledSteps(std::uint64_t magnitude, int k) {
    const std::uint64_t step = power10(3 * k - kUnits[k].decimals);
    const std::uint64_t quotient = magnitude / step;
    const std::uint64_t remainder = magnitude % step;
    const std::uint64_t twice = remainder * 2;  // remainder < step <= 10^18, so no overflow
    // An exact half goes to the even neighbour: 1 250 000 bytes are 12.5 steps of 0.1 MB and give
    // 12, while 1 350 000 are 13.5 and give 14.
    if (twice > step || (twice == step && quotient % 2 == 1)) return quotient + 1;
    return quotient;
}

} // namespace

QString byteText(std::int64_t bytes) {
    const QLocale locale;
    const bool negative = bytes < 0;
    // The magnitude of INT64_MIN does not fit a signed value.
    const std::uint64_t magnitude = negative ? std::uint64_t{0} - static_cast<std::uint64_t>(bytes)
                                             : static_cast<std::uint64_t>(bytes);
    const QString sign = negative ? locale.negativeSign() : QString();

    if (magnitude < 1000)
        return sign + locale.toString(static_cast<qulonglong>(magnitude)) + QLatin1Char(' ') + bytesWord(magnitude);

    int k = 1;
    while (k + 1 < static_cast<int>(kUnits.size()) && magnitude >= power10(3 * (k + 1))) ++k;
    std::uint64_t steps = scaledSteps(magnitude, k);
    // Rounding can fill the unit: 999 999 bytes make 1000 steps of kB, so the original magnitude
    // is rounded afresh in MB, giving 10 steps of 0.1.
    if (k + 1 < static_cast<int>(kUnits.size()) && steps >= 1000 * power10(kUnits[k].decimals)) {
        ++k;
        steps = scaledSteps(magnitude, k);
    }

    const std::uint64_t unitScale = power10(kUnits[k].decimals);
    QString text = sign + locale.toString(static_cast<qulonglong>(steps / unitScale));
    // Padding restores leading zeros: 1 050 000 000 bytes are 105 steps of 0.01 GB, whose
    // remainder 5 must read "05".
    QString fraction = QString::number(steps % unitScale).rightJustified(kUnits[k].decimals, QLatin1Char('0'));
    while (fraction.endsWith(QLatin1Char('0'))) fraction.chop(1);
    if (!fraction.isEmpty()) text += locale.decimalPoint() + fraction;
    return text + QLatin1Char(' ') + QLatin1String(kUnits[k].name);
}

} // namespace velmora
