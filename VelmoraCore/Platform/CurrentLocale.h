// CurrentLocale.h: what the user's locale says about region and text order.
//
// The locale is ICU's default, which follows the process's locale settings.
// Nothing here fails: a locale without a region answers nothing, and a
// collator that cannot be opened leaves plain text order.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// The region of the current locale, as written there ("CZ", "US"); nothing for a locale without one.
[[nodiscard]] std::optional<std::string> currentRegion();

// A strict order for sorting names as the current locale orders them,
// ignoring letter case (accents still count). Copies share one collator;
// one order is meant for one sort on one thread.
class LocalizedCaseInsensitiveOrder {
public:
    LocalizedCaseInsensitiveOrder();
    [[nodiscard]] bool operator()(std::string_view a, std::string_view b) const;

private:
    struct Collation;
    std::shared_ptr<const Collation> m_collation;
};

} // namespace velmora
