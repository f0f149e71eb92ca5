/*
 * Reads ICU's default locale for two purposes: its region code, and a collator for sorting names.
 * The collator is opened once, when the order is constructed, and each comparison goes through it,
 * so a later change of the default locale does not affect an existing order.
 */
#include "Platform/CurrentLocale.h"

#include <unicode/coll.h>
#include <unicode/locid.h>

namespace velmora {

struct LocalizedCaseInsensitiveOrder::Collation {
    std::unique_ptr<icu::Collator> collator;
};

std::optional<std::string> currentRegion() {
    const char* country = icu::Locale::getDefault().getCountry();
    // ICU gives an empty string for a locale without a country, such as plain "cs".
    if (country == nullptr || country[0] == '\0') return std::nullopt;
    return std::string(country);
}

LocalizedCaseInsensitiveOrder::LocalizedCaseInsensitiveOrder() {
    auto collation = std::make_shared<Collation>();
    UErrorCode status = U_ZERO_ERROR;
    collation->collator.reset(icu::Collator::createInstance(icu::Locale::getDefault(), status));
    if (U_FAILURE(status)) {
        // A null collator is the mark that makes every comparison use byte order.
        collation->collator.reset();
    } else {
        // Secondary strength tells accents apart but not letter case.
        collation->collator->setStrength(icu::Collator::SECONDARY);
    }
    m_collation = std::move(collation);
}

bool LocalizedCaseInsensitiveOrder::operator()(std::string_view a, std::string_view b) const {
    if (!m_collation->collator) return a < b;
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = m_collation->collator->compareUTF8(
        icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
        icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    if (U_FAILURE(status)) return a < b;
    // Names that differ only in case, such as "Data" and "data", compare equal, so neither is less
    // than the other.
    return result == UCOL_LESS;
}

} // namespace velmora
