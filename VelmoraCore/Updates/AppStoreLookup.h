// AppStoreLookup.h: asking the App Store for an application's current version.
//
// lookupAddress() builds the https address of the App Store lookup for one
// bundle identifier and storefront; storeAnswer() reads the lookup's JSON
// answer for one installed application. The answer is data only; every
// fault gives an `unknown` status with its Czech sentence. Neither touches
// the network; the update checker fetches in between.
#pragma once

#include "Updates/AppUpdate.h"
#include "Updates/UpdateChecker.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

struct StoreAnswer {
    AppUpdate::Status status;
    std::optional<std::int64_t> storeId; // set once a matching result was found

    friend bool operator==(const StoreAnswer&, const StoreAnswer&) = default;
};

inline constexpr std::string_view kAppStoreLookup = "https://itunes.apple.com/lookup";

// kAppStoreLookup with bundleId, country and entity=macSoftware, each value
// percent-encoded so that no value can add or change a query item.
[[nodiscard]] std::string lookupAddress(std::string_view bundleId, std::string_view country);

// The status of `app` from the lookup's bytes (nothing when the fetch failed),
// for the running system version `os`.
[[nodiscard]] StoreAnswer storeAnswer(const std::optional<std::string>& bytes, const UpdateChecker::Local& app,
                                      std::string_view os);

} // namespace velmora
