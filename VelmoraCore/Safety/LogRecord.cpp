/*
 * Converts log records to and from two JSON forms: the journal's single lines, with sorted keys
 * and ISO 8601 dates, and the history array, with dates as seconds from a reference date. A
 * journal line is put together by hand when its texts are valid UTF-8. Reading tries a strict
 * scanner of exactly that shape first and leaves anything else to the JSON library. Writer and
 * scanner must therefore agree on keys and their order: if they drift apart, decodeJournalLine()
 * still works, only slower, but journalLineId(), which has no second way, answers nothing.
 */
#include "Safety/LogRecord.h"

#include "Support/CaseCoding.h"
#include "Support/JsonText.h"
#include "Support/Unicode.h"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

namespace velmora {
namespace {

using nlohmann::json;

// Both tables are indexed by the enumerator's value, so their order must be that of the enums. The
// texts are what stored records hold: changing one makes records already written with it
// unreadable.
constexpr std::array<std::string_view, 2> kDestinations{"trash", "quarantine"};
constexpr std::array<std::string_view, 6> kPhases{"intent", "done", "failed", "restored", "purged", "emptied"};

template <typename Enum, std::size_t N>
std::optional<Enum> fromRaw(const std::array<std::string_view, N>& names, std::string_view text) {
    // The position found becomes the enumerator: "failed" stands at index 2 and gives the Phase
    // whose value is 2.
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == text) return static_cast<Enum>(i);
    return std::nullopt;
}

const json& required(const json& object, const char* key) {
    const auto it = object.find(key);
    // A key with an explicit null counts as missing, so both give the same error.
    if (it == object.end() || it->is_null())
        throw DecodingError(std::string("No value associated with key \"") + key + "\".");
    return *it;
}

std::string requiredText(const json& object, const char* key) {
    const json& value = required(object, key);
    if (!value.is_string()) throw DecodingError(std::string("Expected to decode String for key \"") + key + "\".");
    return value.get<std::string>();
}

std::optional<std::string> optionalText(const json& object, const char* key) {
    const auto it = object.find(key);
    // Absent and null both mean no value, but a value of another type still throws, so a damaged
    // field is not mistaken for one left out.
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw DecodingError(std::string("Expected to decode String for key \"") + key + "\".");
    return it->get<std::string>();
}

// The library keeps a parsed integer without a minus as unsigned, so one above 9223372036854775807
// would come out of get<std::int64_t>() negative; it is refused here. A number written 5.0 is
// refused too, being stored as floating point.
bool isInt64(const json& value) {
    return value.is_number_integer() &&
           !(value.is_number_unsigned() &&
             value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
}

std::int64_t requiredInt64(const json& object, const char* key) {
    const json& value = required(object, key);
    if (!isInt64(value)) throw DecodingError(std::string("Expected to decode Int64 for key \"") + key + "\".");
    return value.get<std::int64_t>();
}

std::int64_t nanosecondsSince1970(Date date) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(date.time_since_epoch()).count();
}

// On a clock with ticks coarser than a nanosecond the remainder is dropped: with microsecond
// ticks, 1999 ns becomes 1 µs.
Date dateOfNanoseconds(std::int64_t nanoseconds) {
    return Date{std::chrono::duration_cast<Date::duration>(std::chrono::nanoseconds(nanoseconds))};
}

std::optional<std::uint32_t> optionalGeneration(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    // A negative number is not stored as unsigned and fails the first test; the largest value that
    // passes is 4294967295.
    if (!it->is_number_unsigned() || it->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max())
        throw DecodingError(std::string("Expected to decode UInt32 for key \"") + key + "\".");
    return it->get<std::uint32_t>();
}

std::optional<Date> optionalNanoseconds(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (!isInt64(*it)) throw DecodingError(std::string("Expected to decode Int64 for key \"") + key + "\".");
    return dateOfNanoseconds(it->get<std::int64_t>());
}

// The two forms differ only in how a date is written.
template <typename ReadDate>
LogRecord decodeRecord(const json& object, ReadDate readDate) {
    if (!object.is_object()) throw DecodingError("Expected to decode Dictionary but found another type instead.");
    LogRecord record;
    const auto id = Uuid::parse(requiredText(object, "id"));
    if (!id) throw DecodingError("Attempted to decode UUID from invalid UUID string.");
    record.id = *id;
    record.date = readDate(required(object, "date"));
    // get() ends in the from_json() overloads below, so an unknown name throws DecodingError like
    // the other fields.
    record.phase = required(object, "phase").get<Phase>();
    record.destination = required(object, "destination").get<Destination>();
    record.originalPath = requiredText(object, "originalPath");
    record.storedPath = optionalText(object, "storedPath");
    // The identity's conversion can throw the library's own exceptions. They are turned into
    // DecodingError because decodeJournalObject() catches nothing else, and one odd line would
    // otherwise end the reading with an exception.
    try {
        record.identity = required(object, "identity").get<FileIdentity>();
    } catch (const json::exception& error) {
        throw DecodingError(std::string("Cannot decode \"identity\": ") + error.what());
    }
    record.bytes = requiredInt64(object, "bytes");
    record.reason = requiredText(object, "reason");
    record.message = optionalText(object, "message");
    record.born = optionalNanoseconds(object, "born");
    record.generation = optionalGeneration(object, "generation");
    return record;
}

Date isoDate(const json& value) {
    const auto date = value.is_string() ? parseIso8601(value.get_ref<const std::string&>()) : std::nullopt;
    if (!date) throw DecodingError("Expected date string to be ISO8601-formatted.");
    return *date;
}

Date referenceDate(const json& value) {
    // Any JSON number will do, an integer included; a number the clock cannot hold is told apart
    // by the second error.
    if (!value.is_number()) throw DecodingError("Expected to decode Double for key \"date\".");
    const auto date = dateFromReferenceSeconds(value.get<double>());
    if (!date) throw DecodingError("The date lies outside the range the clock can hold.");
    return *date;
}

// dump() throws on a text that is not valid UTF-8, so historyText() fails as a whole rather than
// write a damaged string.
std::string quoted(const std::string& text) { return json(text).dump(); }

// Shortest text that reads back as the same double, without a trailing ".0",
// as the helper's peers write their dates.
std::string referenceSecondsText(Date date) { return fmt::format("{}", secondsSinceReferenceDate(date)); }

std::string historyObject(const LogRecord& record) {
    // The id is present in every record and comes first, so each later member can bring its own
    // leading comma, whether or not the optional ones are there.
    std::string out = "{\"id\":" + quoted(record.id.text());
    out += ",\"date\":" + referenceSecondsText(record.date);
    out += ",\"phase\":" + quoted(std::string(rawValue(record.phase)));
    out += ",\"destination\":" + quoted(std::string(rawValue(record.destination)));
    out += ",\"originalPath\":" + quoted(record.originalPath);
    if (record.storedPath) out += ",\"storedPath\":" + quoted(*record.storedPath);
    // ordered_json keeps the members in the order they were added, where plain json would sort
    // them.
    out += ",\"identity\":" + nlohmann::ordered_json(record.identity).dump();
    out += ",\"bytes\":" + std::to_string(record.bytes);
    out += ",\"reason\":" + quoted(record.reason);
    if (record.message) out += ",\"message\":" + quoted(*record.message);
    if (record.born) out += ",\"born\":" + std::to_string(nanosecondsSince1970(*record.born));
    if (record.generation) out += ",\"generation\":" + std::to_string(*record.generation);
    return out + "}";
}

// ,"key":"text" with the text escaped as nlohmann::json escapes it: the
// quote, the backslash and the controls below U+0020 only ("/" and all
// other characters as they stand).
void appendJsonMember(std::string& line, std::string_view key, std::string_view text) {
    line += ",\"";
    line += key;
    line += "\":\"";
    // Going byte by byte is sound for UTF-8: the bytes of a multi-byte character are all 0x80 or
    // above, so none can pass for a quote, a backslash or a control.
    for (const char c : text) {
        switch (c) {
        case '"': line += "\\\""; break;
        case '\\': line += "\\\\"; break;
        case '\b': line += "\\b"; break;
        case '\f': line += "\\f"; break;
        case '\n': line += "\\n"; break;
        case '\r': line += "\\r"; break;
        case '\t': line += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                line += fmt::format("\\u{:04x}", static_cast<unsigned char>(c));
            } else {
                line += c;
            }
        }
    }
    line += '"';
}

// What a text's bytes ask of its reader: unescaping (a backslash or a control
// character below U+0020) or a check of its UTF-8 (a byte beyond ASCII).
struct TextBytes {
    bool escaped = false;
    bool ascii = true;
};

// Eight bytes a step, as most of a journal line is its texts. Subtracting
// 0x20 from every byte of a word sets the high bit of each byte below 0x20
// (and, masked with ~word, of no byte that had it set already); a borrow can
// mark a byte above one too, but only where there is such a byte, and only
// whether there is one counts. The same finds a zero byte after the xor with
// backslashes.
TextBytes examineText(std::string_view text) {
    // Multiplying a byte value by kOnes copies it into all eight bytes of a word, which is how the
    // words of 0x20, of backslashes and of high bits below are made.
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHighBits = kOnes * 0x80;
    std::uint64_t escaped = 0;
    std::uint64_t bits = 0;
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word = 0;
        // memcpy reads the eight bytes at any alignment. The machine's byte order does not matter,
        // since only whether some byte is marked counts, not which.
        std::memcpy(&word, text.data() + at, 8);
        const std::uint64_t backslashes = word ^ (kOnes * '\\');
        // With no borrow from a neighbour, a tab gives 0x09 - 0x20 = 0xE9, whose high bit survives
        // the mask, while "A" gives 0x41 - 0x20 = 0x21 and marks nothing. A backslash becomes 0
        // after the xor, and 0 - 1 = 0xFF marks it.
        escaped |= ((word - kOnes * 0x20) & ~word) | ((backslashes - kOnes) & ~backslashes);
        bits |= word;
    }
    // The bits below each high bit are leftovers of the subtraction. They must go before the loop
    // over the tail, which records its finds in bit 0, where this mask would wipe them out.
    escaped &= kHighBits;
    // At most seven bytes are left: a text of ten takes one step of eight and two here.
    for (; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        escaped |= static_cast<std::uint64_t>((byte == '\\') | (byte < 0x20));
        bits |= byte;
    }
    return {escaped != 0, (bits & kHighBits) == 0};
}

// Reads a line of exactly the shape journalLine() writes, without the JSON
// library: the engine reads the whole journal, two lines per item it ever
// moved, before it purges a list. Every step answers false at anything
// else (spaces, escapes, other keys or key order, numbers in another form),
// and the caller then asks the library, so a line is never read two ways.
class WrittenLine {
public:
    // The line is only viewed, so it must outlive this reader and the texts taken from it. A step
    // that fails may already have consumed part of its input, as text() does with the opening
    // quote, so after a failed text() or integer() the whole line has to be given up.
    explicit WrittenLine(std::string_view line) : m_rest(line) {}

    // `text` is a string literal: its length is known when compiled, and the
    // comparison needs no call.
    template <std::size_t N>
    bool literal(const char (&text)[N]) {
        const std::string_view expected(text, N - 1);
        // A mismatch consumes nothing, which lets readWrittenLine() probe for an optional key and
        // go on with the next one when it is absent.
        if (!m_rest.starts_with(expected)) return false;
        m_rest.remove_prefix(expected.size());
        return true;
    }

    // A text with nothing to unescape, as valid UTF-8.
    bool text(std::string_view& out) {
        if (!literal("\"")) return false;
        // The first quote ends the text even when it is an escaped one. The backslash before it
        // then lies inside the candidate, and the check below refuses the line.
        const std::size_t end = m_rest.find('"');
        if (end == std::string_view::npos) return false;
        const std::string_view candidate = m_rest.substr(0, end);
        const TextBytes bytes = examineText(candidate);
        if (bytes.escaped || (!bytes.ascii && !isValidUtf8(candidate))) return false;
        out = candidate;
        m_rest.remove_prefix(end + 1);
        return true;
    }

    // An integer as JSON writes one: no "+", no leading zero.
    template <typename Integer>
    bool integer(Integer& out) {
        // from_chars() alone would read 007 as 7, so the first digits are looked at beforehand.
        // The minus is skipped for this look only; from_chars() sees it and rejects it for an
        // unsigned type.
        const std::string_view digits = m_rest.starts_with('-') ? m_rest.substr(1) : m_rest;
        if (digits.empty() || digits[0] < '0' || digits[0] > '9') return false;
        if (digits[0] == '0' && digits.size() > 1 && digits[1] >= '0' && digits[1] <= '9') return false;
        const auto [end, error] = std::from_chars(m_rest.data(), m_rest.data() + m_rest.size(), out);
        // A number too large for its type ends here as well, such as 4294967296 for the 32-bit
        // generation.
        if (error != std::errc{}) return false;
        m_rest.remove_prefix(static_cast<std::size_t>(end - m_rest.data()));
        // A fraction or an exponent makes it another number.
        return !m_rest.starts_with('.') && !m_rest.starts_with('e') && !m_rest.starts_with('E');
    }

    [[nodiscard]] bool atEnd() const { return m_rest.empty(); }

private:
    std::string_view m_rest;
};

// The members of a line of exactly the shape journalLine() writes, its texts
// as they stand in the line: every check a direct reading makes, without
// building a text.
struct WrittenMembers {
    Uuid id;
    Date date;
    Phase phase = Phase::intent;
    Destination destination = Destination::quarantine;
    // The views point into the line given to readWrittenLine() and are valid only as long as it
    // is; decodeWrittenLine() copies them into strings.
    std::string_view originalPath;
    std::optional<std::string_view> storedPath;
    FileIdentity identity;
    std::int64_t bytes = 0;
    std::string_view reason;
    std::optional<std::string_view> message;
    std::optional<Date> born;
    std::optional<std::uint32_t> generation;
};

std::optional<WrittenMembers> readWrittenLine(std::string_view line) {
    WrittenLine in(line);
    WrittenMembers members;
    std::string_view date, destination, id, originalPath, phase, reason, message, storedPath;
    std::int64_t device = 0;
    std::int64_t born = 0;
    std::uint32_t generation = 0;
    if (!in.literal("{")) return std::nullopt;
    // "born" is the only optional key that can come first, so its comma follows the value, whereas
    // the literals of the later optional keys begin with theirs.
    const bool hasBorn = in.literal("\"born\":");
    if ((hasBorn && (!in.integer(born) || !in.literal(","))) || !in.literal("\"bytes\":") ||
        !in.integer(members.bytes) || !in.literal(",\"date\":") || !in.text(date) ||
        !in.literal(",\"destination\":") || !in.text(destination))
        return std::nullopt;
    const bool hasGeneration = in.literal(",\"generation\":");
    if ((hasGeneration && !in.integer(generation)) || !in.literal(",\"id\":") || !in.text(id) ||
        !in.literal(",\"identity\":{\"device\":") || !in.integer(device) || !in.literal(",\"inode\":") ||
        !in.integer(members.identity.inode) || !in.literal("}"))
        return std::nullopt;
    const bool hasMessage = in.literal(",\"message\":");
    if ((hasMessage && !in.text(message)) || !in.literal(",\"originalPath\":") || !in.text(originalPath) ||
        !in.literal(",\"phase\":") || !in.text(phase) || !in.literal(",\"reason\":") || !in.text(reason))
        return std::nullopt;
    const bool hasStoredPath = in.literal(",\"storedPath\":");
    // Nothing may follow the closing brace, so even a trailing space or newline sends the line to
    // the library.
    if ((hasStoredPath && !in.text(storedPath)) || !in.literal("}") || !in.atEnd()) return std::nullopt;

    // The values are parsed only once the whole shape fits, so a line of another shape is turned
    // away by plain comparisons, before any UUID or date is parsed.
    const auto uuid = Uuid::parse(id);
    const auto when = parseIso8601(date);
    const auto phaseValue = phaseFromRawValue(phase);
    const auto destinationValue = destinationFromRawValue(destination);
    // The device is read as 64 bits and checked before it is narrowed; a bare cast would turn
    // 4294967297 into 1, the number of another device.
    if (!uuid || !when || !phaseValue || !destinationValue || device < std::numeric_limits<std::int32_t>::min() ||
        device > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    members.id = *uuid;
    members.date = *when;
    members.phase = *phaseValue;
    members.destination = *destinationValue;
    members.originalPath = originalPath;
    if (hasStoredPath) members.storedPath = storedPath;
    members.identity.device = static_cast<std::int32_t>(device);
    members.reason = reason;
    if (hasMessage) members.message = message;
    if (hasBorn) members.born = dateOfNanoseconds(born);
    if (hasGeneration) members.generation = generation;
    return members;
}

std::optional<LogRecord> decodeWrittenLine(std::string_view line) {
    const auto members = readWrittenLine(line);
    if (!members) return std::nullopt;
    LogRecord record;
    record.id = members->id;
    record.date = members->date;
    record.phase = members->phase;
    record.destination = members->destination;
    record.originalPath = members->originalPath;
    if (members->storedPath) record.storedPath = std::string(*members->storedPath);
    record.identity = members->identity;
    record.bytes = members->bytes;
    record.reason = members->reason;
    if (members->message) record.message = std::string(*members->message);
    record.born = members->born;
    record.generation = members->generation;
    return record;
}

} // namespace

// Expects a declared enumerator, since its value is used as an index without a check.
std::string_view rawValue(Destination destination) { return kDestinations[static_cast<std::size_t>(destination)]; }
std::string_view rawValue(Phase phase) { return kPhases[static_cast<std::size_t>(phase)]; }

std::optional<Destination> destinationFromRawValue(std::string_view text) {
    return fromRaw<Destination>(kDestinations, text);
}
std::optional<Phase> phaseFromRawValue(std::string_view text) { return fromRaw<Phase>(kPhases, text); }

void to_json(json& out, Destination destination) { out = rawValue(destination); }
void to_json(nlohmann::ordered_json& out, Destination destination) { out = rawValue(destination); }
void to_json(json& out, Phase phase) { out = rawValue(phase); }
void to_json(nlohmann::ordered_json& out, Phase phase) { out = rawValue(phase); }

// The library calls this for get<Destination>(). A value that is no string and an unknown name
// fail alike, and `destination` is then left unchanged.
void from_json(const json& in, Destination& destination) {
    const auto value = in.is_string() ? destinationFromRawValue(in.get_ref<const std::string&>()) : std::nullopt;
    if (!value) throw DecodingError("Cannot initialize Destination from invalid value.");
    destination = *value;
}

void from_json(const json& in, Phase& phase) {
    const auto value = in.is_string() ? phaseFromRawValue(in.get_ref<const std::string&>()) : std::nullopt;
    if (!value) throw DecodingError("Cannot initialize Phase from invalid value.");
    phase = *value;
}

// The answer holds no line break: a newline inside a text is written as an escape, so one record
// stays one line. The caller has to add the line's end.
std::string journalLine(const LogRecord& record) {
    // A text that is no UTF-8 goes to nlohmann::json, which refuses it with its own error.
    const bool wellFormed = isValidUtf8(record.originalPath) && isValidUtf8(record.reason) &&
                            (!record.storedPath || isValidUtf8(*record.storedPath)) &&
                            (!record.message || isValidUtf8(*record.message));
    if (!wellFormed) {
        // With a malformed text in the object, dump() throws; that is the refusal failureRecord()
        // turns into an empty answer. The plain json type sorts its keys by itself.
        json object{{"bytes", record.bytes},
                    {"date", iso8601(record.date)},
                    {"destination", record.destination},
                    {"id", record.id.text()},
                    {"identity", record.identity},
                    {"originalPath", record.originalPath},
                    {"phase", record.phase},
                    {"reason", record.reason}};
        if (record.storedPath) object["storedPath"] = *record.storedPath;
        if (record.message) object["message"] = *record.message;
        if (record.born) object["born"] = nanosecondsSince1970(*record.born);
        if (record.generation) object["generation"] = *record.generation;
        return object.dump();
    }
    // Written directly, keys in the journal's (sorted) order, as nlohmann::json
    // writes them: the engine writes two lines per item it moves.
    std::string line;
    // Only an estimate, 456 bytes for a path of 100; a longer line is still built whole, at the
    // cost of another allocation.
    line.reserve(256 + record.originalPath.size() * 2);
    // The sequence is born, bytes, date, destination, generation, id, identity, message,
    // originalPath, phase, reason, storedPath, with the optional ones left out when empty.
    // readWrittenLine() expects exactly this, so a new key needs its sorted place there and in the
    // library branch above too.
    line += '{';
    if (record.born) {
        line += "\"born\":";
        line += std::to_string(nanosecondsSince1970(*record.born));
        line += ',';
    }
    line += "\"bytes\":";
    line += std::to_string(record.bytes);
    // The date, the id and the raw names go in unescaped, as their forms contain no character that
    // JSON would escape. The free texts must go through appendJsonMember().
    line += ",\"date\":\"";
    line += iso8601(record.date);
    line += "\",\"destination\":\"";
    line += rawValue(record.destination);
    line += '"';
    if (record.generation) {
        line += ",\"generation\":";
        line += std::to_string(*record.generation);
    }
    line += ",\"id\":\"";
    line += record.id.text();
    line += "\",\"identity\":{\"device\":";
    line += std::to_string(record.identity.device);
    line += ",\"inode\":";
    line += std::to_string(record.identity.inode);
    line += "}";
    if (record.message) appendJsonMember(line, "message", *record.message);
    appendJsonMember(line, "originalPath", record.originalPath);
    line += ",\"phase\":\"";
    line += rawValue(record.phase);
    line += '"';
    appendJsonMember(line, "reason", record.reason);
    if (record.storedPath) appendJsonMember(line, "storedPath", *record.storedPath);
    line += '}';
    return line;
}

std::optional<LogRecord> decodeJournalLine(std::string_view line) {
    // A line the strict reader declines is not yet a bad one: a path with an escaped quote, or a
    // space after a colon, is read by the library instead. Only when that fails too is the answer
    // empty.
    if (auto written = decodeWrittenLine(line)) return written;
    return decodeJournalObject(line);
}

// Reads and checks the whole line but copies no text. There is no fallback, so a valid record with
// an escape in its message also answers nothing; an empty answer means "ask decodeJournalLine()",
// not "damaged".
std::optional<Uuid> journalLineId(std::string_view line) {
    const auto members = readWrittenLine(line);
    return members ? std::optional(members->id) : std::nullopt;
}

std::optional<LogRecord> decodeJournalObject(std::string_view line) {
    // The last argument turns exceptions off: text that is not JSON comes back as a discarded
    // value.
    const json object = json::parse(line, nullptr, false);
    if (object.is_discarded()) return std::nullopt;
    try {
        return decodeRecord(object, isoDate);
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

std::string historyText(const std::vector<LogRecord>& records) {
    std::string out = "[";
    for (const LogRecord& record : records) {
        // The text starts as "[" alone, so a size above 1 means a record stands before this one.
        // An empty list gives "[]".
        if (out.size() > 1) out += ',';
        out += historyObject(record);
    }
    // The escaping can run once over the finished text, because in JSON a slash stands only inside
    // a string, and an escaped one reads back as the same slash.
    return escapeSlashes(out + "]");
}

std::vector<LogRecord> decodeHistoryText(std::string_view text) {
    const json array = json::parse(text, nullptr, false);
    if (array.is_discarded()) throw DecodingError("The given data was not valid JSON.");
    if (!array.is_array()) throw DecodingError("Expected to decode Array but found another type instead.");
    std::vector<LogRecord> records;
    records.reserve(array.size());
    // All or nothing: the first record that does not fit throws and no list is returned, unlike
    // the journal, where each line is judged by itself.
    for (const json& object : array) records.push_back(decodeRecord(object, referenceDate));
    return records;
}

} // namespace velmora
