#include "Platform/LocalizedOrder.h"

#include "Support/Unicode.h"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <memory>
#include <string_view>

namespace velmora {
namespace {

// One collator per thread: ICU collators are cheap to use but not to build,
// and a thread of its own needs no lock.
const icu::Collator* threadCollator() {
    thread_local const std::unique_ptr<icu::Collator> collator = [] {
        // The C and POSIX locales reach ICU as en_US_POSIX, whose collation
        // orders by code point and sorts every capital before "a": no order
        // for a person. They read as the root collation instead.
        icu::Locale locale = icu::Locale::getDefault();
        if (std::string_view(locale.getName()) == "en_US_POSIX") locale = icu::Locale::getRoot();
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(locale, status));
        if (U_FAILURE(status)) return std::unique_ptr<icu::Collator>();
        // Secondary strength: base letters and accents count, letter case does not.
        made->setStrength(icu::Collator::SECONDARY);
        return made;
    }();
    return collator.get();
}

std::weak_ordering toOrdering(int comparison) {
    if (comparison < 0) return std::weak_ordering::less;
    if (comparison > 0) return std::weak_ordering::greater;
    return std::weak_ordering::equivalent;
}

} // namespace

std::weak_ordering localizedCaseInsensitiveCompare(std::string_view a, std::string_view b) {
    if (const icu::Collator* collator = threadCollator()) {
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult result =
            collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                  icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
        if (U_SUCCESS(status)) return toOrdering(result);
    }
    // Without collation data: scalar order of the lower-cased texts.
    const std::u32string left = scalars(lowercased(a)), right = scalars(lowercased(b));
    return toOrdering(left.compare(right));
}

} // namespace velmora
