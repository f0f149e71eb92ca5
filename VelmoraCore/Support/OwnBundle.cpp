/*
 * Matches an identifier against the current and the former name alike.
 */
#include "Support/OwnBundle.h"

namespace velmora {

bool isOwnBundle(std::string_view bundleIdentifier) {
    return bundleIdentifier == kAppBundleIdentifier || bundleIdentifier == kLegacyAppBundleIdentifier;
}

} // namespace velmora
