// HelperIdentity.h: the names under which the app and the helper know each other.
//
// Both programs link these constants, so they agree on the helper's service
// name, its launchd property list, the protocol version and the code-signing
// requirement each side sets on the other. Nothing here touches the system.
#pragma once

#include "Support/OwnBundle.h"

#include <string>
#include <string_view>

namespace velmora {

struct HelperIdentity {
    HelperIdentity() = delete;

    // The protocol version the helper answers and the app expects.
    static constexpr std::string_view version = "4";
    // The signing team the requirement pins.
    static constexpr std::string_view team = "7QK2W4ZT1R";
    // The app's bundle identifier; only clients signed with it are admitted.
    static constexpr std::string_view app = kAppBundleIdentifier;
    // The helper's bundle identifier and the service name it listens under.
    static constexpr std::string_view helper = "com.sorvanto.app.helper";
    // The helper's launchd property list, under which the app registers it.
    static constexpr std::string_view plist = "com.sorvanto.app.helper.plist";
    // The app's former bundle identifier, still the app's own.
    static constexpr std::string_view legacyApp = kLegacyAppBundleIdentifier;

    // The requirement a peer signed as `peerIdentifier` must satisfy; the identifier is inserted as it is.
    [[nodiscard]] static std::string requirement(std::string_view peerIdentifier);
};

} // namespace velmora
