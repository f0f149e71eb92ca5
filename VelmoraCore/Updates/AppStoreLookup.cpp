/*
 * Builds the query for one bundle identifier and turns the JSON reply into an update status plus
 * the store's track number. storeAnswer() narrows step by step: a missing or unparsable reply
 * counts as silence, a reply without a usable match ends in notFound(), and a match is then judged
 * by its kind. Mac software goes through the update checker's comparison and a minimum-system
 * test, while any other kind can at best confirm that the installed version is current.
 */
#include "Updates/AppStoreLookup.h"

#include "Support/Unicode.h"
#include "Support/JsonFields.h"
#include "Support/Localization.h"
#include "Updates/Version.h"

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <limits>

namespace velmora {
namespace {

using nlohmann::json;

// Everything but RFC 3986's unreserved characters is encoded, "&", "=",
// "+" and "#" among them.
std::string percentEncoded(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : value) {
        // Unsigned first: a negative char would make the shift below index outside kHex.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            encoded.push_back(c);
        } else {
            // High four bits, then low four: a space (0x20) becomes %20, and a multi-byte UTF-8
            // character gives one triplet per byte.
            encoded += {'%', kHex[byte >> 4], kHex[byte & 0x0F]};
        }
    }
    return encoded;
}

// The translated sentence with each "%@" (or "%1$@", "%2$@" where a
// translation reorders them) replaced by a value, in one pass, so a value
// that itself holds "%@" stays as it is.
std::string sentence(std::string_view czech, std::initializer_list<std::string_view> values) {
    const std::string translated = localized(czech);
    const std::vector<std::string_view> inserts(values);
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < translated.size(); ++i) {
        // compare() stops at the end of the text, so a lone final "%" is simply copied, as is a
        // "%@" left over once the values run out.
        if (translated.compare(i, 2, "%@") == 0 && next < inserts.size()) {
            out += inserts[next++];
            ++i;
        } else if (translated[i] == '%' && i + 3 < translated.size() && translated[i + 1] >= '1' &&
                   translated[i + 1] <= '9' && translated.compare(i + 2, 2, "$@") == 0 &&
                   static_cast<std::size_t>(translated[i + 1] - '1') < inserts.size()) {
            // "%2$@" takes inserts[1] and leaves next alone; i += 3 plus the loop's own step
            // passes its four characters.
            out += inserts[static_cast<std::size_t>(translated[i + 1] - '1')];
            i += 3;
        } else {
            out.push_back(translated[i]);
        }
    }
    return out;
}

StoreAnswer notFound() { return {AppUpdate::Status::unknown(localized("V App Storu jsem ji nenašel.")), std::nullopt}; }

// The first result for exactly this identifier, when "results" is an array of objects.
const json* matchingResult(const json& top, std::string_view bundleId) {
    const auto results = top.find("results");
    if (results == top.end() || !results->is_array()) return nullptr;
    // A pass of its own, so that a malformed entry standing after the match still voids the whole
    // list.
    for (const json& result : *results) {
        if (!result.is_object()) return nullptr;
    }
    for (const json& result : *results) {
        const auto found = result.find("bundleId");
        if (found != result.end() && found->is_string() && canonicallyEqual(found->get_ref<const std::string&>(), bundleId)) {
            return &result;
        }
    }
    return nullptr;
}

std::optional<std::int64_t> trackId(const json& result) {
    const auto found = result.find("trackId");
    if (found == result.end()) return std::nullopt;
    // The parser stores non-negative integers as unsigned, so a number above the int64_t maximum
    // arrives here and must be refused before the cast. Strings and fractions fall through to
    // nothing.
    if (found->is_number_unsigned()) {
        const auto value = found->get<std::uint64_t>();
        if (value == 0 || value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(value);
    }
    if (found->is_number_integer() && found->get<std::int64_t>() > 0) return found->get<std::int64_t>();
    return std::nullopt;
}

} // namespace

std::string lookupAddress(std::string_view bundleId, std::string_view country) {
    return std::string(kAppStoreLookup) + "?bundleId=" + percentEncoded(bundleId) +
           "&country=" + percentEncoded(country) + "&entity=macSoftware";
}

StoreAnswer storeAnswer(const std::optional<std::string>& bytes, const UpdateChecker::Local& app, std::string_view os) {
    const StoreAnswer silent{AppUpdate::Status::unknown(localized("App Store neodpověděl.")), std::nullopt};
    if (!bytes) return silent;
    // With exceptions turned off, malformed JSON comes back as a discarded value instead of a
    // throw.
    const json top = json::parse(*bytes, nullptr, false);
    if (top.is_discarded() || !top.is_object()) return silent;

    const json* result = matchingResult(top, app.id);
    if (result == nullptr) return notFound();
    const std::optional<std::int64_t> track = trackId(*result);
    const std::string* version = textField(*result, "version");
    if (!track || version == nullptr) return notFound();

    const std::string* kind = textField(*result, "kind");
    if (kind != nullptr && *kind == "mac-software") {
        AppUpdate::Status status = UpdateChecker::status(*version, app.version, *version);
        const std::string* minimum = textField(*result, "minimumOsVersion");
        // The comparison can come back without an answer; != false makes a minimum that cannot be
        // compared withhold the update, just as a too new one does.
        if (status.kind == AppUpdate::Status::Kind::available && minimum != nullptr &&
            Version::isNewer(*minimum, os) != false) {
            status = AppUpdate::Status::unknown(sentence("Novější verze %@ vyžaduje macOS %@.", {*version, *minimum}));
        }
        return {std::move(status), track};
    }
    // The identifier also names an iPhone or iPad app: only an equal version tells anything.
    if (Version::isNewer(*version, app.version) == false && Version::isNewer(app.version, *version) == false) {
        // Equal means that neither side is newer; a comparison without an answer is not false, so
        // it ends in the sentence below.
        return {AppUpdate::Status::current(), track};
    }
    return {AppUpdate::Status::unknown(sentence("App Store uvádí jen verzi pro iPhone (%@). Ověř ji v App Storu.", {*version})),
            track};
}

} // namespace velmora
