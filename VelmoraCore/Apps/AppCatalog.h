// AppCatalog.h: the applications installed for the user, and what they leave in the Library.
//
// installed() lists the ".app" bundles of the Mac's and the user's
// Applications folders (one sub-folder level deep) with their identifier,
// version, source, size, last use and the guard's verdict. Apple's own
// applications and this app itself are left out; a bundle the guard refuses
// is listed with its refusal, one whose Info.plist cannot be read whole with
// what could be read of it (infoPlistText), an empty identifier when none.
// Apple's and this app's bundles stay out however their identifier was read.
// related() and orphans() search the user's Library folders by name for one application's files and for leftovers of
// applications no longer on the Mac; every path they return passed the guard
// at search time. Everything here only reads, never throws and caches
// nothing: each call lists and measures afresh. Calls may run on any thread.
#pragma once

#include "Apps/InstalledApp.h"
#include "Apps/RelatedFile.h"
#include "Platform/Clock.h"
#include "Safety/PathGuard.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace velmora {

// Names of fewer graphemes ("Ap", "Mail") are never matched against Library
// entries or leftovers: they would match unrelated folders too often.
inline constexpr std::size_t kShortestMatchedName = 4;

struct AppCatalog {
    // When an application was last used, by its bundle path; nothing when unknown.
    using LastUsed = std::function<std::optional<Date>(const std::string& path)>;
    // Whether an application with this bundle identifier is registered anywhere on the Mac.
    using Registered = std::function<bool(const std::string& bundleId)>;

    PathGuard guardian;            // the home folder and the refusal test
    std::vector<std::string> dirs; // the folders searched, in order
    std::string caskroom;          // Homebrew's Caskroom folder

    // dirs = {applicationsDir, the guard's home + "/Applications"}. The app
    // passes "/Applications" and "/opt/homebrew/Caskroom".
    AppCatalog(PathGuard guard, const std::string& applicationsDir, std::string caskroom);

    // Sorted by name, localised and ignoring case; equal names keep folder and listing order.
    [[nodiscard]] std::vector<InstalledApp> installed(const LastUsed& lastUsed) const;

    // Every bundle identifier of the bundles in the folders, embedded components included.
    [[nodiscard]] static std::set<std::string> knownIdentifiers(const std::vector<std::string>& folders);

    // The Library entries attributed to `app`, certain ones first, then larger
    // first. Nothing when another application of `others` shares its identifier.
    // They are found by the identifier only while the bundle's Info.plist,
    // read whole, names app.bundleId (one read from a damaged list only keeps
    // leftovers back); else by the application's name alone.
    [[nodiscard]] std::vector<RelatedFile> related(const InstalledApp& app, const std::vector<InstalledApp>& others) const;

    // Library entries named like the identifier of an application that is not
    // on the Mac, grouped by vendor, largest group first. `known` holds the
    // identifiers present on the Mac, `names` the installed applications' names.
    // None at all while an application of `dirs` names no identifier even
    // read as far as its Info.plist allows (any entry might be its data);
    // the answer's `unidentified` then names each such application.
    [[nodiscard]] Leftovers orphans(const std::set<std::string>& known, const std::vector<std::string>& names,
                                    const Registered& exists) const;
};

} // namespace velmora
