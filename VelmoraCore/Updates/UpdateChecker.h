// UpdateChecker.h: whether a newer version exists for each installed application.
//
// check() takes stock of the applications in `dirs` (localApps()) and of
// the installed Homebrew casks (brewCasks()), then asks exactly one source
// per application, all applications at once, each on a thread of its own:
// the App Store when the bundle holds its receipt, else the vendor's
// appcast when the bundle declares an https feed, else Homebrew when a cask
// installed the bundle, else none. The web is reached only through `fetch`
// and Homebrew only through `run`, so tests play both. Fetched bytes are
// read as JSON or XML data and never run. Nothing here throws: every
// problem becomes an `unknown` status with a Czech sentence naming it.
#pragma once

#include "Platform/ProcessRunner.h"
#include "Platform/WebFetcher.h"
#include "Updates/AppUpdate.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct UpdateChecker {
    // One installed application as the checker sees it.
    struct Local {
        std::string path;    // the bundle's full path
        std::string name;    // its file name without extension
        std::string id;      // CFBundleIdentifier
        std::string version; // CFBundleShortVersionString, else CFBundleVersion, else "?"
        std::string build;   // CFBundleVersion, else empty
        bool store = false;        // holds an App Store receipt
        bool selfUpdating = false; // embeds the Sparkle framework
        std::optional<std::string> feed; // its https feed address, when it declares a usable one

        friend bool operator==(const Local&, const Local&) = default;
    };

    // One installed Homebrew cask.
    struct Cask {
        std::string token;
        std::string version;      // up to its first comma
        bool autoUpdates = false; // the cask says the application updates itself

        friend bool operator==(const Cask&, const Cask&) = default;
    };

    std::vector<std::string> dirs; // the folders to take stock of, in order
    std::string brew;              // the Homebrew executable
    std::string os;                // the running system's version, major.minor.patch
    std::string country;           // the App Store storefront
    ProcessRunner run;
    Fetcher fetch;

    // dirs = [applicationsDir, home + "/Applications"]; without `os` the
    // platform's running system version; without `country` the locale's
    // region in lower case, or "us".
    UpdateChecker(const std::string& home, const std::string& applicationsDir, std::string brew,
                  std::optional<std::string> os, std::optional<std::string> country, ProcessRunner run, Fetcher fetch);

    // One entry per application of the inventory, sorted by name in the
    // locale's case-insensitive order. Blocks until every answer is in.
    [[nodiscard]] std::vector<AppUpdate> check() const;

    // The version rule of every source: available(shown) when `offered` is
    // newer than `installed`, current when it is not, and unknown when the
    // two cannot be compared.
    [[nodiscard]] static AppUpdate::Status status(std::string_view offered, std::string_view installed,
                                                  std::string_view shown);

    // The applications of `dirs`, each bundle path once, in folder and listing
    // order; the app itself and Apple's applications without a receipt left out.
    [[nodiscard]] std::vector<Local> localApps() const;

    // The installed casks by the file name of each application bundle they
    // installed (keys in NFC). Runs Homebrew once through perl, which limits it
    // to 60 seconds and discards its standard error; empty on any failure.
    [[nodiscard]] std::map<std::string, Cask> brewCasks() const;

private:
    [[nodiscard]] AppUpdate checkOne(const Local& app, const std::map<std::string, Cask>& casks) const;
    [[nodiscard]] AppUpdate::Status feedStatus(const Local& app) const;
};

} // namespace velmora
