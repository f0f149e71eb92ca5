/*
 * Asks ICU's default locale for its country code and turns an empty code into no value.
 */
#include "Platform/LocaleRegion.h"

#include <unicode/locid.h>

namespace velmora {

std::optional<std::string> currentRegion() {
    const char* country = icu::Locale::getDefault().getCountry();
    if (country == nullptr || country[0] == '\0') return std::nullopt;
    return std::string(country);
}

} // namespace velmora
