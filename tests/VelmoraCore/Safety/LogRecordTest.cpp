/*
 * Pins down the two text forms of a LogRecord: the journal line, one compact JSON object with
 * sorted keys, and the history text, a JSON array with its own key order and date format. Most
 * tests start from goldenRecord(), change a few fields, and compare exact bytes or a round trip.
 * Two tests use the JSON library's behaviour as the reference, one for writing and one for
 * reading, so the journal's own writer and reader may not drift from it. The decoders differ on
 * bad input: a journal line yields no record, while a history text throws as a whole.
 */
#include "Safety/LogRecord.h"

#include "Platform/Clock.h"
#include "Platform/FileTimes.h"
#include "Support/CaseCoding.h"

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace velmora {
namespace {

// The shared starting point. Each call returns a new record, so a test may change its copy freely.
// It has a stored path but no message, birth or generation; those are added where a test needs
// them.
LogRecord goldenRecord() {
    LogRecord record;
    record.id = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    record.date = *parseIso8601("2025-03-01T08:15:00Z");
    record.phase = Phase::done;
    record.destination = Destination::quarantine;
    record.originalPath = "/Users/ann/Library/Caches/\xC5\xBDlu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88";
    record.storedPath = "/Users/ann/Q/E621E1F8-C36C-495A-93FC-0C247A3E6E5F/x";
    record.identity = FileIdentity{16777220, 1234567};
    record.bytes = 4096;
    record.reason = "Mezipam\xC4\x9B\xC5\xA5 aplikac\xC3\xAD";
    return record;
}

// A stored item's birth, to the nanosecond: 2025-03-01T06:12:34.123456789Z.
const Date kStoredBirth = Date{std::chrono::nanoseconds(1'740'809'554'123'456'789)};

TEST(JournalLine, IsCompactSortedAndUnescaped) {
    EXPECT_EQ(journalLine(goldenRecord()),
              "{\"bytes\":4096,\"date\":\"2025-03-01T08:15:00Z\",\"destination\":\"quarantine\","
              "\"id\":\"E621E1F8-C36C-495A-93FC-0C247A3E6E5F\",\"identity\":{\"device\":16777220,\"inode\":1234567},"
              "\"originalPath\":\"/Users/ann/Library/Caches/\xC5\xBDlu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88\","
              "\"phase\":\"done\",\"reason\":\"Mezipam\xC4\x9B\xC5\xA5 aplikac\xC3\xAD\","
              "\"storedPath\":\"/Users/ann/Q/E621E1F8-C36C-495A-93FC-0C247A3E6E5F/x\"}");

    // An absent optional field leaves its key out altogether rather than writing null.
    LogRecord bare = goldenRecord();
    bare.storedPath.reset();
    bare.phase = Phase::intent;
    // The fraction is cut off, not rounded: 08:15:00.9 is still written as 08:15:00Z.
    bare.date += std::chrono::milliseconds(900);
    const std::string line = journalLine(bare);
    EXPECT_EQ(line.find("storedPath"), std::string::npos);
    EXPECT_EQ(line.find("message"), std::string::npos);
    EXPECT_NE(line.find("\"date\":\"2025-03-01T08:15:00Z\""), std::string::npos) << "whole seconds only";

    LogRecord noted = goldenRecord();
    noted.phase = Phase::failed;
    noted.message = "posix(\"rename\", 18)";
    const std::string notedLine = journalLine(noted);
    // In sorted order message falls between identity and originalPath. The quotes inside the text
    // get a backslash each.
    EXPECT_NE(notedLine.find(",\"message\":\"posix(\\\"rename\\\", 18)\",\"originalPath\":"), std::string::npos)
        << notedLine;

    LogRecord stored = goldenRecord();
    stored.born = kStoredBirth;
    // born sorts before bytes, so the expected line is the golden one with the birth put in front;
    // substr(1) drops the golden line's own opening brace.
    EXPECT_EQ(journalLine(stored), "{\"born\":1740809554123456789," + journalLine(goldenRecord()).substr(1))
        << "the birth first, in nanoseconds";

    LogRecord generation = goldenRecord();
    // The largest value 32 bits can hold.
    generation.generation = 4294967295u;
    const std::string golden = journalLine(goldenRecord());
    // The colon keeps the search from stopping at identity, which begins with the same two
    // letters.
    const std::size_t id = golden.find(",\"id\":");
    EXPECT_EQ(journalLine(generation), golden.substr(0, id) + ",\"generation\":4294967295" + golden.substr(id))
        << "the generation in its sorted place, between the destination and the id";
}

// Takes all twelve pairs of phase and destination through writing and reading, with numbers at the
// ends of their ranges and a message that needs escaping. For each pair, five births and then
// three generations are tried.
TEST(JournalLine, RoundTripsEveryPhaseAndDestination) {
    for (Phase phase : {Phase::intent, Phase::done, Phase::failed, Phase::restored, Phase::purged, Phase::emptied}) {
        for (Destination destination : {Destination::trash, Destination::quarantine}) {
            LogRecord record = goldenRecord();
            record.id = Uuid::random();
            record.phase = phase;
            record.destination = destination;
            record.identity = FileIdentity{-5, UINT64_MAX};
            record.bytes = INT64_MIN;
            record.message = "\"quoted\"\n\ttab \\ / \xF0\x9F\x98\x80";
            EXPECT_EQ(decodeJournalLine(journalLine(record)), record) << rawValue(phase);
            // A birth the file system dates past what a Date holds is kept as the span's last second.
            for (const Date born : {kStoredBirth, Date{std::chrono::nanoseconds(-1)}, Date{},
                                    dateOfFileTime(15'032'385'535, 999'999'999), dateOfFileTime(INT64_MIN, 0)}) {
                // Date{} is a birth at exactly zero and -1 lies just before it; both must come
                // back as present values, not as a missing birth.
                record.born = born;
                EXPECT_EQ(decodeJournalLine(journalLine(record)), record) << rawValue(phase);
            }
            // Zero must likewise stay apart from an absent generation, since the optional is part
            // of the comparison.
            for (const std::uint32_t generation : {0u, 1u, 4294967295u}) {
                // Birth and generation are tried separately, so a line carries one or the other.
                record.born.reset();
                record.generation = generation;
                EXPECT_EQ(decodeJournalLine(journalLine(record)), record) << rawValue(phase);
                EXPECT_EQ(decodeJournalObject(journalLine(record)), record) << rawValue(phase);
            }
        }
    }
}

// The journal's bytes are those nlohmann::json writes for the record, for
// every kind of text: what older lines hold and every reader expects.
TEST(JournalLine, WritesTheBytesOfTheJsonLibrary) {
    // Builds the same record with nlohmann::json, whose objects keep their keys sorted, so the
    // order of insertion here does not matter. dump() without arguments gives compact output with
    // non-ASCII text left as it is.
    const auto reference = [](const LogRecord& record) {
        nlohmann::json object{{"bytes", record.bytes},
                              {"date", iso8601(record.date)},
                              {"destination", rawValue(record.destination)},
                              {"id", record.id.text()},
                              {"identity", {{"device", record.identity.device}, {"inode", record.identity.inode}}},
                              {"originalPath", record.originalPath},
                              {"phase", rawValue(record.phase)},
                              {"reason", record.reason}};
        // Optional keys are added only when they hold a value; assigning an empty one as null
        // would put a key into the reference that the journal leaves out.
        if (record.storedPath) object["storedPath"] = *record.storedPath;
        if (record.message) object["message"] = *record.message;
        if (record.born) object["born"] = record.born->time_since_epoch().count();
        if (record.generation) object["generation"] = *record.generation;
        return object.dump();
    };
    // Covers empty text, the characters JSON must escape, control characters with and without a
    // short escape, DEL, and letters of two to four bytes. The zero byte is appended as a string
    // of its own, because a plain literal would end there. All the texts are valid UTF-8, since
    // dump() throws on anything else.
    const std::vector<std::string> texts{
        "",
        "/Users/ann/a b/c",
        "quote \" backslash \\ slash /",
        std::string("controls \b\f\n\r\t \x01\x1F \x7F") + std::string(1, '\0') + "end",
        "\xC5\xBDlu\xC5\xA5ou\xC4\x8Dk\xC3\xBD \xF0\x9F\x98\x80 \xEF\xBF\xBE",
        "e\xCC\x81 decomposed, \xE2\x80\xA8 line separator"};
    for (const std::string& text : texts) {
        LogRecord record = goldenRecord();
        record.originalPath = text;
        record.reason = text;
        record.identity = FileIdentity{-5, UINT64_MAX};
        record.bytes = INT64_MIN;
        // The first pass leaves all optional fields out, the second fills them in.
        for (const bool optionals : {false, true}) {
            record.storedPath = optionals ? std::optional(text + "/stored") : std::nullopt;
            record.message = optionals ? std::optional("message " + text) : std::nullopt;
            // A birth and a generation take turns: the first comparison may carry a birth, the
            // second a generation, never both.
            record.born = optionals ? std::optional(kStoredBirth) : std::nullopt;
            EXPECT_EQ(journalLine(record), reference(record)) << text;
            record.born.reset();
            record.generation = optionals ? std::optional(3'141'592'653u) : std::nullopt;
            EXPECT_EQ(journalLine(record), reference(record)) << text;
            record.generation.reset();
        }
    }
}

// The journal is read line by line without the JSON library when a line has
// the writer's own shape; every line, torn, altered or of another shape,
// must read exactly as the library reads it.
TEST(JournalLine, IsReadAsTheJsonLibraryReadsIt) {
    // Lines made by the writer itself; all of them must decode. The texts give 5 x 2 x 2 = 20
    // lines and the number ranges below another 4 x 4 x 4 = 64.
    std::vector<std::string> written;
    const std::vector<std::string> texts{"", "/Users/ann/a b/c", "quote \" backslash \\ slash /",
                                         std::string("controls \b\n\x01\x1F \x7F") + std::string(1, '\0') + "end",
                                         "\xC5\xBDlu\xC5\xA5ou\xC4\x8Dk\xC3\xBD \xF0\x9F\x98\x80 \xEF\xBF\xBE"};
    for (const std::string& text : texts) {
        for (const bool optionals : {false, true}) {
            LogRecord record = goldenRecord();
            record.originalPath = text;
            record.reason = text;
            record.storedPath = optionals ? std::optional(text + "/stored") : std::nullopt;
            record.message = optionals ? std::optional("message " + text) : std::nullopt;
            record.born = optionals ? std::optional(kStoredBirth) : std::nullopt;
            written.push_back(journalLine(record));
            record.born.reset();
            record.generation = optionals ? std::optional(3'141'592'653u) : std::nullopt;
            written.push_back(journalLine(record));
        }
    }
    for (const Phase phase : {Phase::intent, Phase::failed, Phase::purged, Phase::emptied}) {
        // The device values include both ends of a signed 32-bit number. The altered lines further
        // down go one beyond, to 2147483648 and -2147483649.
        for (const FileIdentity identity :
             {FileIdentity{0, 0}, FileIdentity{-5, UINT64_MAX}, FileIdentity{INT32_MIN, 1}, FileIdentity{INT32_MAX, 9}}) {
            for (const std::int64_t bytes : {std::int64_t{0}, std::int64_t{-1}, INT64_MIN, INT64_MAX}) {
                LogRecord record = goldenRecord();
                record.phase = phase;
                record.destination = Destination::trash;
                record.identity = identity;
                record.bytes = bytes;
                written.push_back(journalLine(record));
            }
        }
    }
    // The writer's shape with what only the library can read, or nobody can.
    const std::string golden = journalLine(goldenRecord());
    LogRecord storedRecord = goldenRecord();
    storedRecord.born = kStoredBirth;
    const std::string stored = journalLine(storedRecord);
    // Puts any text in place of the birth's value in an otherwise correct line. The text may hold
    // more than a value, such as a second born key.
    const auto bornAs = [&](std::string_view text) {
        return "{\"born\":" + std::string(text) + stored.substr(stored.find(",\"bytes\":"));
    };
    // Inserts a generation with any text as its value at its sorted place, just before the id.
    const auto generationAs = [&](std::string_view text) {
        const std::size_t id = golden.find(",\"id\":");
        return golden.substr(0, id) + ",\"generation\":" + std::string(text) + golden.substr(id);
    };
    // Changes only the first match. The golden id also appears inside storedPath, but the id key
    // comes earlier, so replacing E621E1F8 alters the id alone.
    const auto replaced = [&](std::string_view from, std::string_view to) {
        std::string line = golden;
        const std::size_t at = line.find(from);
        // Without this check a pattern that no longer occurs would quietly test the unchanged
        // golden line.
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? line : line.replace(at, from.size(), to);
    };
    // Near misses of the writer's shape: numbers with leading zeros, fractions or exponents,
    // values one past their range such as 9223372036854775808 bytes, blanks in odd places, keys
    // repeated or out of order, broken escapes and invalid UTF-8. The last includes a surrogate,
    // an overlong slash and a code point past U+10FFFF. Nothing here says which of them decode;
    // the test asks only that both readers agree.
    const std::vector<std::string> odd{
        replaced("\"bytes\":4096", "\"bytes\":04096"), replaced("\"bytes\":4096", "\"bytes\":-0"),
        replaced("\"bytes\":4096", "\"bytes\":4096.0"), replaced("\"bytes\":4096", "\"bytes\":4e3"),
        replaced("\"bytes\":4096", "\"bytes\":9223372036854775808"),
        replaced("\"bytes\":4096", "\"bytes\":-9223372036854775809"), replaced("\"bytes\":4096", "\"bytes\":+1"),
        replaced("\"device\":16777220", "\"device\":2147483648"),
        replaced("\"device\":16777220", "\"device\":-2147483649"), replaced("\"inode\":1234567", "\"inode\":-1"),
        replaced("\"inode\":1234567", "\"inode\":18446744073709551616"),
        replaced("E621E1F8", "e621e1f8"), replaced("E621E1F8-", "E621E1F8"),
        replaced(":15:00Z", ":15:00.5Z"), replaced("\"done\"", "\"moved\""), replaced("\"quarantine\"", "\"bin\""),
        replaced("\"reason\":", "\"reason\" :"), replaced("{\"bytes", "{ \"bytes"), golden + " ", golden + "}",
        golden + "x", replaced("/Users/ann/Q", "\\/Users\\/ann\\/Q"), replaced("Caches", "Cach\\u0065s"),
        replaced("Caches", "Cach\\u00"), replaced("Caches", "Cach\xC3"), replaced("Caches", "Cach\xED\xA0\x80s"),
        replaced("Caches", "Cach\xC0\xAFs"), replaced("Caches", "Cach\xF4\x90\x80\x80s"),
        replaced("Caches", "Cach\x1Fs"), replaced(",\"storedPath\":\"", ",\"storedPath\":null,\"x\":\""),
        replaced(",\"reason\":", ",\"message\":\"late\",\"reason\":"),
        replaced("\"identity\":{\"device\":16777220,\"inode\":1234567}",
                 "\"identity\":{\"inode\":1234567,\"device\":16777220}"),
        replaced("\"bytes\":4096,", "\"bytes\":4096,\"bytes\":5,"), "", "{}", "[]", "garbage", bornAs("-0"),
        bornAs("01"), bornAs("1.5"), bornAs("1e9"), bornAs("\"1\""), bornAs("null"), bornAs("9223372036854775808"),
        bornAs("-9223372036854775809"), bornAs("-9223372036854775808"), bornAs("1740809554123456789,\"born\":2"),
        golden.substr(0, golden.size() - 1) + ",\"born\":1740809554123456789}", generationAs("-0"),
        generationAs("-1"), generationAs("01"), generationAs("1.0"), generationAs("1e3"), generationAs("\"7\""),
        generationAs("null"), generationAs("4294967296"), generationAs("18446744073709551616"),
        generationAs("7,\"generation\":8"), golden.substr(0, golden.size() - 1) + ",\"generation\":7}",
        "{\"born\":1740809554123456789," + generationAs("7").substr(1)};
    std::vector<std::string> lines = written;
    lines.insert(lines.end(), odd.begin(), odd.end());
    // Takes decodeJournalObject() as the reference and holds the other two readers against it.
    // Agreement means that both refuse the line or both give an equal record.
    const auto check = [](const std::string& line, const std::string& how) {
        const auto record = decodeJournalObject(line);
        EXPECT_EQ(decodeJournalLine(line), record) << how << ": " << line;
        // The id alone is read only where the whole line is certain to decode.
        if (const auto id = journalLineId(line)) {
            // A line that does not decode gives an empty optional here, which cannot equal the id
            // just read, so an id taken from a bad line fails. The reverse is allowed:
            // journalLineId() may return nothing for a good line.
            EXPECT_EQ(record ? std::optional(record->id) : std::nullopt, id) << how << ": " << line;
        }
    };
    for (const std::string& line : lines) check(line, "whole");
    // A few written lines torn anywhere, or with any one byte changed.
    for (const std::size_t which : {std::size_t{3}, std::size_t{9}, written.size() - 1}) {
        // Stops one byte short of the full length, as whole lines were checked above; length 0 is
        // the empty line.
        for (std::size_t length = 0; length < written[which].size(); ++length)
            check(written[which].substr(0, length), "torn");
        for (std::size_t at = 0; at < written[which].size(); ++at) {
            for (const char byte : {'"', '\\', '0', '9', '-', ' ', 'x', '}', ',', '\x01', '\x80', '\xFF'}) {
                // Starts from a new copy each time, so at most one byte differs from the written
                // line. The chosen bytes can end a text early, start an escape, change a number or
                // break the UTF-8.
                std::string line = written[which];
                line[at] = byte;
                check(line, "one byte changed");
            }
        }
    }
    // Agreement alone would also hold if both readers refused everything, so the written lines
    // must really decode.
    for (const std::string& line : written) EXPECT_TRUE(decodeJournalLine(line)) << line;
}

struct LineCase {
    // Shown in messages only. The cases below have no name generator, so blanks and commas are
    // fine here.
    const char* rule;
    const char* line;
    bool decodes;
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << c.rule; }

class DecodeJournalLine : public ::testing::TestWithParam<LineCase> {};

// Checks only whether a record comes out, not its fields; the round-trip tests compare those.
TEST_P(DecodeJournalLine, AcceptsOnlyCompleteRecords) {
    const LineCase& c = GetParam();
    EXPECT_EQ(decodeJournalLine(c.line).has_value(), c.decodes) << c.rule;
}

// Every key but "bytes", with a lower-case id.
#define KEYS_BUT_BYTES(date, phase)                                                                     \
    "\"date\":\"" date "\",\"destination\":\"trash\",\"id\":\"e621e1f8-c36c-495a-93fc-0c247a3e6e5f\"," \
    "\"identity\":{\"device\":1,\"inode\":2},\"originalPath\":\"/a\",\"phase\":\"" phase "\",\"reason\":\"r\""
// Leaves out the braces, so a case can add keys before or after these, or drop the closing brace
// for a torn line. As macros the pieces join into one literal at compile time, which fits the
// plain pointer in LineCase.
#define RECORD_KEYS(date, phase) "\"bytes\":1," KEYS_BUT_BYTES(date, phase)

// A null storedPath or message counts as absent and unknown keys are skipped, but a value of the
// wrong type refuses the whole line: null passes where 7 does not. The year 1000 is well-formed
// text, yet it lies outside what a signed 64-bit count of nanoseconds from 1970 can reach.
// Generation 4294967295 is the last that fits, and 4294967296 is refused rather than wrapped to 0.
INSTANTIATE_TEST_SUITE_P(
    Rules, DecodeJournalLine,
    ::testing::Values(
        LineCase{"complete, lower-case id", "{" RECORD_KEYS("2025-03-01T08:15:00Z", "intent") "}", true},
        LineCase{"null optionals and unknown keys",
                 "{" RECORD_KEYS("2025-03-01T08:15:00Z", "done") ",\"storedPath\":null,\"message\":null,\"x\":[1]}",
                 true},
        LineCase{"spaces and key order do not matter",
                 "{ \"reason\" : \"r\", \"phase\":\"done\",\"originalPath\":\"\\/a\",\"identity\":{\"inode\":2,"
                 "\"device\":1},\"id\":\"E621E1F8-C36C-495A-93FC-0C247A3E6E5F\",\"destination\":\"quarantine\","
                 "\"date\":\"2025-03-01T08:15:00Z\",\"bytes\":1 }",
                 true},
        LineCase{"fraction of a second", "{" RECORD_KEYS("2025-03-01T08:15:00.5Z", "done") "}", false},
        LineCase{"a date the clock cannot hold", "{" RECORD_KEYS("1000-01-01T00:00:00Z", "done") "}", false},
        LineCase{"phase outside the enumeration", "{" RECORD_KEYS("2025-03-01T08:15:00Z", "moved") "}", false},
        LineCase{"torn line", "{" RECORD_KEYS("2025-03-01T08:15:00Z", "done"), false},
        LineCase{"missing reason",
                 "{\"bytes\":1,\"date\":\"2025-03-01T08:15:00Z\",\"destination\":\"trash\",\"id\":"
                 "\"E621E1F8-C36C-495A-93FC-0C247A3E6E5F\",\"identity\":{\"device\":1,\"inode\":2},"
                 "\"originalPath\":\"/a\",\"phase\":\"done\"}",
                 false},
        LineCase{"stored path of the wrong type",
                 "{" RECORD_KEYS("2025-03-01T08:15:00Z", "done") ",\"storedPath\":7}", false},
        LineCase{"bytes not an integer", "{\"bytes\":1.5," KEYS_BUT_BYTES("2025-03-01T08:15:00Z", "done") "}", false},
        LineCase{"a record of the days before births were kept",
                 "{" RECORD_KEYS("2025-03-01T08:15:00Z", "done") ",\"storedPath\":\"/q\"}", true},
        LineCase{"a birth", "{\"born\":-12," RECORD_KEYS("2025-03-01T08:15:00Z", "done") "}", true},
        LineCase{"a birth that is no integer", "{\"born\":1.5," RECORD_KEYS("2025-03-01T08:15:00Z", "done") "}",
                 false},
        LineCase{"a generation", "{" RECORD_KEYS("2025-03-01T08:15:00Z", "done") ",\"generation\":4294967295}",
                 true},
        LineCase{"a generation beyond 32 bits",
                 "{" RECORD_KEYS("2025-03-01T08:15:00Z", "done") ",\"generation\":4294967296}", false},
        LineCase{"a negative generation", "{" RECORD_KEYS("2025-03-01T08:15:00Z", "done") ",\"generation\":-1}",
                 false},
        LineCase{"not an object", "[]", false}, LineCase{"not JSON", "garbage", false}));

// The date counts seconds from the start of 2001 in UTC. The golden date is 1740816900 seconds
// after 1970 and 2001 began at 978307200, which leaves 762509700. Unlike in the journal, the keys
// are not sorted and slashes are escaped.
TEST(HistoryText, UsesDeclarationOrderReferenceSecondsAndEscapedSlashes) {
    LogRecord record = goldenRecord();
    record.message = "a/b";
    EXPECT_EQ(historyText({record}),
              "[{\"id\":\"E621E1F8-C36C-495A-93FC-0C247A3E6E5F\",\"date\":762509700,\"phase\":\"done\","
              "\"destination\":\"quarantine\","
              "\"originalPath\":\"\\/Users\\/ann\\/Library\\/Caches\\/\xC5\xBDlu\xC5\xA5ou\xC4\x8Dk\xC3\xBD "
              "k\xC5\xAF\xC5\x88\","
              "\"storedPath\":\"\\/Users\\/ann\\/Q\\/E621E1F8-C36C-495A-93FC-0C247A3E6E5F\\/x\","
              "\"identity\":{\"device\":16777220,\"inode\":1234567},\"bytes\":4096,"
              "\"reason\":\"Mezipam\xC4\x9B\xC5\xA5 aplikac\xC3\xAD\",\"message\":\"a\\/b\"}]");
    EXPECT_EQ(historyText({}), "[]");
}

TEST(HistoryText, CarriesABirthLastInNanoseconds) {
    LogRecord record = goldenRecord();
    record.born = kStoredBirth;
    const std::string text = historyText({record});
    const std::string without = historyText({goldenRecord()});
    // The text without a birth ends in }] and both characters are cut off, so the new key lands
    // inside the record before the closing brackets are put back.
    EXPECT_EQ(text, without.substr(0, without.size() - 2) + ",\"born\":1740809554123456789}]");
    EXPECT_EQ(decodeHistoryText(text), std::vector{record});
}

TEST(HistoryText, CarriesAGenerationLast) {
    LogRecord record = goldenRecord();
    record.generation = 4294967295u;
    const std::string text = historyText({record});
    const std::string without = historyText({goldenRecord()});
    EXPECT_EQ(text, without.substr(0, without.size() - 2) + ",\"generation\":4294967295}]");
    EXPECT_EQ(decodeHistoryText(text), std::vector{record});
    // A bad generation must make decoding throw instead of leaving the field empty.
    EXPECT_THROW((void)decodeHistoryText(without.substr(0, without.size() - 2) + ",\"generation\":-1}]"),
                 DecodingError);
}

// Unlike a journal line, the history keeps fractions of a second. The fractions .25 and .5 are
// exact in binary, so the dates must come back equal and not merely close.
TEST(HistoryText, RoundTripsFractionalDatesAndAbsentFields) {
    LogRecord first = goldenRecord();
    first.date += std::chrono::milliseconds(250);
    LogRecord second = goldenRecord();
    second.id = Uuid::random();
    second.storedPath.reset();
    // A negative value is a moment before 2001: 86400.5 seconds back from its start is half a
    // second before midnight at the start of 31 December 2000.
    second.date = *dateFromReferenceSeconds(-86400.5);
    const std::string text = historyText({first, second});
    EXPECT_NE(text.find("\"date\":762509700.25,"), std::string::npos) << text;
    EXPECT_EQ(decodeHistoryText(text), (std::vector<LogRecord>{first, second}));
    EXPECT_TRUE(decodeHistoryText("[]").empty());
}

// One bad record must cost the whole text, even behind a good one, so a caller never gets a
// shortened history without an error.
TEST(HistoryText, FailsWholeWhenAnyRecordIsBad) {
    const std::string good = historyText({goldenRecord()});
    // A journal line is a valid object with the same keys, but its date is ISO text where the
    // history expects a number.
    const std::string withIsoDate = journalLine(goldenRecord());
    std::string farFuture = good;
    // The 9 is the length of 762509700. The new value is a valid JSON number, but far outside what
    // a date can hold.
    farFuture.replace(farFuture.find("762509700"), 9, "1e300");
    // Besides the ISO and far-off dates, the list has an array without its closing bracket, an
    // object in place of the array, and a good record followed by an empty one.
    for (const std::string& bad : {"[" + withIsoDate + "]", good.substr(0, good.size() - 1), std::string("{}"),
                                   good.substr(0, good.size() - 1) + ",{}]", farFuture})
        EXPECT_THROW((void)decodeHistoryText(bad), DecodingError) << bad;
}

// Raw values match byte for byte: another case, a trailing blank or an empty text gives no value
// instead of a nearest guess.
TEST(RawValues, AreExactTexts) {
    EXPECT_EQ(destinationFromRawValue("trash"), Destination::trash);
    EXPECT_EQ(destinationFromRawValue("quarantine"), Destination::quarantine);
    EXPECT_EQ(phaseFromRawValue("emptied"), Phase::emptied);
    // Each text goes through both functions, so trash-like words are also tried as phases and
    // Intent as a destination.
    for (const char* bad : {"Trash", "trash ", "", "Intent"}) {
        EXPECT_FALSE(destinationFromRawValue(bad)) << bad;
        EXPECT_FALSE(phaseFromRawValue(bad)) << bad;
    }
}

} // namespace
} // namespace velmora
