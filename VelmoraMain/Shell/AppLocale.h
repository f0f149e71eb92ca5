// AppLocale.h: the locale the app writes dates and numbers in.
//
// The user's, as the environment names it for dates and for numbers (LC_ALL,
// else LC_TIME or LC_NUMERIC, else LANG: the order in which the C library
// and Qt's system locale read them), and Czech, the language of every text,
// where it names none: unset, empty, "C" or "POSIX", with or without an
// encoding. Each category is decided on its own, so LC_TIME=C beside an
// English LANG writes Czech dates and English numbers. Texts stay Czech
// whatever the environment says.
#pragma once

namespace velmora {

// Makes the app's default QLocale follow the process's environment; called
// once at start, before anything is written.
void useUsersLocale();

} // namespace velmora
