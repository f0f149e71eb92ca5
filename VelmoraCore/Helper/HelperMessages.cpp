/*
 * Converts requests and replies between their C++ types and JSON text. Encoding a request visits
 * the variant and dumps the object built for it; decoding reads the message name first and then
 * the fields that message needs through small typed getters. A getter answers nothing for a
 * missing key and for a wrong type or range alike, so a decoder can refuse the whole request with
 * one test. Requests and replies treat invalid UTF-8 differently: a request fails to encode, a
 * reply is repaired.
 */
#include "Helper/HelperMessages.h"

#include "Support/Overloaded.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <limits>

namespace velmora {
namespace {

using Json = nlohmann::ordered_json;

std::int64_t bornNanoseconds(Date date) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(date.time_since_epoch()).count();
}

Json requestJson(const HelperRequest& request) {
    return std::visit(
        Overloaded{
            [](const VersionRequest&) { return Json{{"message", "version"}}; },
            [](const HistoryRequest&) { return Json{{"message", "history"}}; },
            [](const QuarantineRequest& r) {
                Json json{{"message", "quarantine"}, {"path", r.path}, {"device", r.device}, {"inode", r.inode}};
                // A missing part of the mark leaves its key out instead of writing 0, since 0 is a
                // value of its own that the decoder would accept.
                if (r.mark.born) json["born"] = bornNanoseconds(*r.mark.born);
                if (r.mark.generation) json["generation"] = *r.mark.generation;
                json["reason"] = r.reason;
                return json;
            },
            [](const RestoreRequest& r) { return Json{{"message", "restore"}, {"id", r.id}}; },
            [](const PurgeRequest& r) { return Json{{"message", "purge"}, {"id", r.id}}; },
            [](const PurgeExpiredRequest&) { return Json{{"message", "purgeExpired"}}; },
            [](const SetDaemonRequest& r) {
                return Json{{"message", "setDaemon"}, {"path", r.path}, {"enabled", r.enabled}};
            },
        },
        request);
}

std::optional<Json> parseObject(std::string_view text) {
    // With exceptions switched off, malformed text comes back as a discarded value. Valid JSON
    // that is not an object, such as [] or 5, is refused as well, because the getters look fields
    // up by key.
    Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    return json;
}

std::optional<std::string> text(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<std::int32_t> int32(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    // The parser stores non-negative integers as unsigned and negative ones as signed, so each
    // kind has its own range test. 2147483648 is refused here, while -1 goes on to the signed
    // branch.
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
        return static_cast<std::int32_t>(value);
    }
    // Refuses fractions and texts; 1.0 is a floating-point number to the parser and does not pass
    // either.
    if (!it->is_number_integer()) return std::nullopt;
    const auto value = it->get<std::int64_t>();
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::optional<std::uint64_t> uint64(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    // Covers the full range up to 2^64 - 1, which a detour through a signed type would cut in
    // half.
    if (it->is_number_unsigned()) return it->get<std::uint64_t>();
    if (it->is_number_integer() && it->get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(it->get<std::int64_t>());
    return std::nullopt;
}

std::optional<std::int64_t> int64Field(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    // is_number_integer() is also true for unsigned values, so those above 2^63 - 1 must be
    // refused first; read as signed, 2^63 would come out negative.
    if (it->is_number_unsigned() &&
        it->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return std::nullopt;
    if (!it->is_number_integer()) return std::nullopt;
    return it->get<std::int64_t>();
}

// The mark's keys, each optional; nothing when one is present but malformed.
std::optional<EntryMark> markFields(const Json& object) {
    EntryMark result;
    // Presence is tested apart from the value, because the getter answers nothing for both a
    // missing and a malformed key, and only the malformed one may fail the request.
    if (object.contains("born")) {
        const auto born = int64Field(object, "born");
        if (!born) return std::nullopt;
        result.born = Date{std::chrono::duration_cast<Date::duration>(std::chrono::nanoseconds(*born))};
    }
    if (object.contains("generation")) {
        const auto generation = uint64(object, "generation");
        // Without the range test the cast below would wrap, turning 4294967296 into 0.
        if (!generation || *generation > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
        result.generation = static_cast<std::uint32_t>(*generation);
    }
    return result;
}

std::optional<bool> boolean(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_boolean()) return std::nullopt;
    return it->get<bool>();
}

} // namespace

std::optional<std::string> encodeRequest(const HelperRequest& request) {
    try {
        // dump() without further arguments is strict about UTF-8 and throws a type_error instead
        // of substituting characters.
        return requestJson(request).dump();
    } catch (const Json::type_error&) {
        return std::nullopt;  // a text that is not UTF-8
    }
}

std::optional<HelperRequest> decodeRequest(std::string_view json) {
    const auto object = parseObject(json);
    if (!object) return std::nullopt;
    const auto message = text(*object, "message");
    if (!message) return std::nullopt;

    if (*message == "version") return VersionRequest{};
    if (*message == "history") return HistoryRequest{};
    if (*message == "purgeExpired") return PurgeExpiredRequest{};
    if (*message == "quarantine") {
        auto path = text(*object, "path");
        auto device = int32(*object, "device");
        auto inode = uint64(*object, "inode");
        auto seen = markFields(*object);
        auto reason = text(*object, "reason");
        // An absent mark passes this test: markFields() then returns an empty mark, and nothing
        // only for a malformed one.
        if (!path || !device || !inode || !seen || !reason) return std::nullopt;
        return QuarantineRequest{std::move(*path), *device, *inode, *seen, std::move(*reason)};
    }
    // Both messages carry just an id, so they share its check and part again afterwards.
    if (*message == "restore" || *message == "purge") {
        auto id = text(*object, "id");
        if (!id) return std::nullopt;
        if (*message == "restore") return RestoreRequest{std::move(*id)};
        return PurgeRequest{std::move(*id)};
    }
    if (*message == "setDaemon") {
        auto path = text(*object, "path");
        auto enabled = boolean(*object, "enabled");
        if (!path || !enabled) return std::nullopt;
        return SetDaemonRequest{std::move(*path), *enabled};
    }
    // A message name not matched above decodes to nothing, just like malformed text.
    return std::nullopt;
}

std::string encodeReply(const HelperReply& reply) {
    // Starts as an explicit object because a default Json is null: a success without a value must
    // be written as {}, and decodeReply() refuses null.
    Json json = Json::object();
    if (reply.version) json["version"] = *reply.version;
    // The records stay a text here, so their JSON array travels as an escaped string and is not
    // parsed on the way.
    if (reply.records) json["records"] = *reply.records;
    if (reply.error) json["error"] = *reply.error;
    // The -1 keeps the output on one line, and false leaves non-ASCII characters unescaped. The
    // replace handler puts U+FFFD where bytes are not valid UTF-8, so such a text does not make
    // this throw.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<HelperReply> decodeReply(std::string_view json) {
    const auto object = parseObject(json);
    if (!object) return std::nullopt;
    HelperReply reply;
    // Pairs each key with the address of its member, so all three fields follow the same rule.
    for (const auto& [key, field] : {std::pair{"version", &reply.version}, std::pair{"records", &reply.records},
                                     std::pair{"error", &reply.error}}) {
        if (!object->contains(key)) continue;
        *field = text(*object, key);
        // Refusing the whole reply matters most for the error: {"error":5} would otherwise leave
        // that field empty and read as success.
        if (!*field) return std::nullopt;  // present but not a text
    }
    return reply;
}

} // namespace velmora
