/*
 * Asks one source per application whether a newer version exists and gathers the answers into a
 * sorted list. check() builds the inventory and the cask map first and shares both with its
 * threads, which only read them; checkOne() then picks the source, and the first that fits ends
 * the search. Feed and cask versions both end in status(), which turns Version's three-way answer
 * into a status.
 */
#include "Updates/UpdateChecker.h"

#include "Platform/LocaleRegion.h"
#include "Platform/LocalizedOrder.h"
#include "Platform/SystemVersion.h"
#include "Support/Unicode.h"
#include "Support/Localization.h"
#include "Support/PathText.h"
#include "Updates/AppStoreLookup.h"
#include "Updates/Appcast.h"
#include "Updates/Version.h"

#include <algorithm>
#include <system_error>
#include <thread>

namespace velmora {
namespace {

std::string defaultCountry() {
    const std::optional<std::string> region = currentRegion();
    if (!region) return "us";
    return lowercased(*region);
}

// The fetcher promises not to throw; one that does has simply given nothing.
std::optional<std::string> fetched(const Fetcher& fetch, const std::string& url) {
    // An exception leaving a thread's function ends the whole process through std::terminate, so
    // it is stopped here, before it can reach the thread body in check().
    try {
        return fetch(url);
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

UpdateChecker::UpdateChecker(const std::string& home, const std::string& applicationsDir, std::string brew,
                             std::optional<std::string> os, std::optional<std::string> country, ProcessRunner run,
                             Fetcher fetch)
    : dirs{applicationsDir, home + "/Applications"},
      brew(std::move(brew)),
      os(os ? std::move(*os) : std::string(kRunningSystemVersion)),
      country(country ? std::move(*country) : defaultCountry()),
      run(std::move(run)),
      fetch(std::move(fetch)) {}

AppUpdate::Status UpdateChecker::status(std::string_view offered, std::string_view installed, std::string_view shown) {
    const std::optional<bool> newer = Version::isNewer(offered, installed);
    // An empty optional and a contained false differ: 1.2 offered against 1.2.0 gives false and so
    // current, while 2.0b against 1.9 gives nothing and so unknown.
    if (!newer) return AppUpdate::Status::unknown(localized("Číslo verze nejde porovnat."));
    return *newer ? AppUpdate::Status::available(std::string(shown)) : AppUpdate::Status::current();
}

std::vector<AppUpdate> UpdateChecker::check() const {
    const std::vector<Local> apps = localApps();
    const std::map<std::string, Cask> casks = brewCasks();

    // One thread per application, all at once: the answers are network
    // round trips, and each thread only reads the checker and the cask map.
    std::vector<AppUpdate> results(apps.size());
    // Each thread writes only its own results[i], and that vector already has its full size, so no
    // lock is needed and no element moves.
    std::vector<std::thread> children;
    children.reserve(apps.size());
    for (std::size_t i = 0; i < apps.size(); ++i) {
        try {
            // The index is captured by value because the loop goes on changing it while earlier
            // threads run.
            children.emplace_back([this, &apps, &casks, &results, i] { results[i] = checkOne(apps[i], casks); });
        } catch (const std::system_error&) {
            results[i] = checkOne(apps[i], casks); // no thread to be had: answer in this one
        }
    }
    // Joining must come before the sort reads results, and before the locals captured by reference
    // go out of scope.
    for (std::thread& child : children) child.join();

    // Being stable, the sort leaves equal names, such as one application in two folders, in
    // inventory order.
    std::stable_sort(results.begin(), results.end(), [](const AppUpdate& a, const AppUpdate& b) {
        return localizedCaseInsensitiveCompare(a.name, b.name) < 0;
    });
    return results;
}

AppUpdate UpdateChecker::checkOne(const Local& app, const std::map<std::string, Cask>& casks) const {
    AppUpdate update;
    update.path = app.path;
    update.name = app.name;
    update.version = app.version;
    if (app.store) {
        const StoreAnswer answer = storeAnswer(fetched(fetch, lookupAddress(app.id, country)), app, os);
        update.source = AppUpdate::Source::appStore;
        update.status = answer.status;
        update.storeId = answer.storeId;
        return update;
    }
    if (app.feed) {
        // A cask of the same application is never asked: the vendor's own feed is the answer.
        update.source = AppUpdate::Source::selfUpdating;
        update.status = feedStatus(app);
        return update;
    }
    // brewCasks() puts its keys through the same nfc(), so a name with decomposed accents on disk
    // still matches.
    const auto cask = casks.find(nfc(lastPathComponent(app.path)));
    if (cask != casks.end()) {
        update.source = AppUpdate::Source::homebrew;
        update.status = status(cask->second.version, app.version, cask->second.version);
        // The token is set whatever the status says, current included, but left out for casks that
        // update themselves.
        if (!cask->second.autoUpdates) update.brewToken = cask->second.token;
        return update;
    }
    update.source = AppUpdate::Source::none;
    update.status = AppUpdate::Status::unknown(
        app.selfUpdating ? localized("Aktualizuje se sama, adresu pro kontrolu nezveřejňuje.")
                         : localized("Výrobce nenabízí způsob, jak verzi ověřit zvenku."));
    return update;
}

AppUpdate::Status UpdateChecker::feedStatus(const Local& app) const {
    const std::optional<std::string> bytes = fetched(fetch, *app.feed);
    // A failed fetch and a malformed feed both leave items empty and share one message; a
    // well-formed feed without a usable item gets the next one.
    const std::optional<std::vector<Appcast::Item>> items = bytes ? Appcast::parse(*bytes) : std::nullopt;
    if (!items) return AppUpdate::Status::unknown(localized("Výrobce neodpověděl srozumitelně."));
    const std::optional<Appcast::Offer> offer = Appcast::offered(*items, os);
    if (!offer) return AppUpdate::Status::unknown(localized("V seznamu výrobce není použitelná verze."));
    // The feed's builds compare with CFBundleVersion, not with the version shown.
    return status(offer->build, app.build, offer->shown);
}

} // namespace velmora
