// LogRecord.h: one journal record, its two enumerations and its two JSON forms.
//
// The journal form is one line of "operations.jsonl": compact, keys sorted,
// "/" and non-ASCII written as themselves, dates as ISO 8601 with whole
// seconds, "storedPath" and "message" left out when absent. The history form
// is what the helper sends for its history: keys in declaration order, "/"
// escaped, dates as seconds since 1 January 2001. Both forms require every
// field but the optional ones, ignore unknown keys and take null for an
// absent optional. Texts must be valid UTF-8; encoding throws otherwise.
// "born", added after the first journals were written, is an integer of
// nanoseconds since 1970 in both forms, left out when absent; records
// written before it simply lack it, and readers that predate it ignore it.
// "generation", added later still, is kept the same way: an integer from 0
// to 2^32 - 1, left out when absent.
#pragma once

#include "Platform/Clock.h"
#include "Platform/Uuid.h"
#include "Platform/FileIdentity.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

enum class Destination { trash, quarantine };

// In this order: before acting, after a move, after a put-back, after a
// permanent deletion of a stored item, after a Trash entry was deleted.
enum class Phase { intent, done, failed, restored, purged, emptied };

[[nodiscard]] std::string_view rawValue(Destination destination);
[[nodiscard]] std::string_view rawValue(Phase phase);
// The case for exactly its raw text; nothing for any other text.
[[nodiscard]] std::optional<Destination> destinationFromRawValue(std::string_view text);
[[nodiscard]] std::optional<Phase> phaseFromRawValue(std::string_view text);

// Both code as their raw text; decoding another text throws DecodingError.
void to_json(nlohmann::json& json, Destination destination);
void to_json(nlohmann::ordered_json& json, Destination destination);
void from_json(const nlohmann::json& json, Destination& destination);
void to_json(nlohmann::json& json, Phase phase);
void to_json(nlohmann::ordered_json& json, Phase phase);
void from_json(const nlohmann::json& json, Phase& phase);

struct LogRecord {
    Uuid id;                                // the operation; all its records share it
    Date date;                              // when this record was written
    Phase phase = Phase::intent;
    Destination destination = Destination::quarantine;
    std::string originalPath;               // where the item was before the operation
    std::optional<std::string> storedPath;  // where it is kept now, once known
    FileIdentity identity;                  // the item as planned
    std::int64_t bytes = 0;
    std::string reason;                     // why the operation was made
    std::optional<std::string> message;     // failure text or progress note
    // The stored entry's birth as keepMark() keeps it once the item is in
    // its keeping (Safety/StoredItem.h); absent before it is stored, and
    // where the file system keeps no birth time.
    std::optional<Date> born;
    // Where the file system keeps no birth time: the stored entry's inode
    // generation, read by the same look (Safety/StoredItem.h).
    std::optional<std::uint32_t> generation;

    friend bool operator==(const LogRecord&, const LogRecord&) = default;
};

// The journal line without its closing LF.
[[nodiscard]] std::string journalLine(const LogRecord& record);
// Nothing when the text is no complete record (a torn line, an unknown phase,
// a missing key, a date with fractions of a second or one the clock cannot hold).
// A line of the shape journalLine() writes is read directly, any other
// through the JSON library, with the same result either way.
[[nodiscard]] std::optional<LogRecord> decodeJournalLine(std::string_view line);
// The operation of a line that decodeJournalLine() reads directly, and so
// certainly decodes; nothing for any other line, which may still decode
// through the JSON library. Cheaper than decoding: it builds no text.
[[nodiscard]] std::optional<Uuid> journalLineId(std::string_view line);
// decodeJournalLine() through the JSON library alone, whatever the line's
// shape: the reading the direct one must equal.
[[nodiscard]] std::optional<LogRecord> decodeJournalObject(std::string_view line);

// The history reply: a JSON array of records in the given order.
[[nodiscard]] std::string historyText(const std::vector<LogRecord>& records);
// Throws DecodingError (Support/CaseCoding.h) unless the whole array decodes.
[[nodiscard]] std::vector<LogRecord> decodeHistoryText(std::string_view text);

} // namespace velmora
