// ByteText.h: the one way the app writes a byte count.
//
// Decimal units as a file manager counts them (1 kB = 1000 bytes): below
// 1000 the exact count with the Czech plural of "bajt"; then kB with no
// decimals, MB with one, GB and above with two, trailing zeros dropped.
// The count is rounded half to even in exact integer arithmetic, and a value
// that rounds up to 1000 of a unit is written in the next unit (999 999
// bytes is "1 MB", never "1 000 kB"). Zero is written with digits. Digits,
// grouping and the decimal sign come from the default QLocale.
#pragma once

#include <QString>

#include <cstdint>

namespace velmora {

QString byteText(std::int64_t bytes);

} // namespace velmora
