// AppUpdate.h: the update state of one installed application.
//
// An AppUpdate says where the answer came from (source) and what it is
// (status): a newer version to show, a Czech sentence saying why no answer
// exists, or that the installed version is current. It is identified by the
// bundle's path. Plain values; nothing here touches the system.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velmora {

struct AppUpdate {
    enum class Source { appStore, selfUpdating, homebrew, none };

    struct Status {
        enum class Kind { available, unknown, current };
        Kind kind = Kind::current;
        // The version to show (available) or the Czech sentence (unknown); empty when current.
        std::string text;

        [[nodiscard]] static Status available(std::string shown) { return {Kind::available, std::move(shown)}; }
        [[nodiscard]] static Status unknown(std::string reason) { return {Kind::unknown, std::move(reason)}; }
        [[nodiscard]] static Status current() { return {Kind::current, {}}; }

        friend bool operator==(const Status&, const Status&) = default;
    };

    std::string path;    // the bundle's path
    std::string name;    // the bundle's file name without extension
    std::string version; // the installed version as shown
    Source source = Source::none;
    Status status;
    // The App Store track identifier, once a matching App Store result was found.
    std::optional<std::int64_t> storeId;
    // The Homebrew cask's token, when the cask does not update itself.
    std::optional<std::string> brewToken;

    [[nodiscard]] const std::string& id() const { return path; }

    friend bool operator==(const AppUpdate&, const AppUpdate&) = default;
};

// The source's title: "App Store" and "Homebrew" as they stand, the others in Czech through the translate hook.
[[nodiscard]] std::string title(AppUpdate::Source source);

} // namespace velmora
