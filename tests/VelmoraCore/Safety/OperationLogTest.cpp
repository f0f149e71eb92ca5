/*
 * Exercises the operation journal against real files, down to exact bytes, file modes, sync calls
 * and errors. Constructing an OperationLog creates the file, so tests that need damaged or foreign
 * content construct the log first and then write raw bytes behind its back. Appends are judged by
 * comparing the file with journalLine() output and by counting calls to the sync and durable-step
 * hooks, which are shared state that a test sets and must clear again. Reads are judged by
 * records() for every decodable line and by current() for one record per operation, the latter
 * checked against a slow, simple reference decoder in this file.
 */
#include "Safety/OperationLog.h"

#include "Platform/DurableStep.h"
#include "Support/Error.h"
#include "Support/ThrowawayTree.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include <nlohmann/json.hpp>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::readWholeFile;

// Everything but id, phase and path is fixed, so calling this twice with the same arguments gives
// equal records; tests rely on that when they rebuild an expected record instead of keeping it.
// The cases further down also search for these fixed values in the encoded line (the time, device
// 2049, 8192 bytes, the start of the reason), so changing one here means changing those searches
// too.
LogRecord recordOf(const Uuid& id, Phase phase, std::string path = "/home/ann/.cache/x") {
    LogRecord record;
    record.id = id;
    record.date = *parseIso8601("2025-03-01T08:15:00Z");
    record.phase = phase;
    record.destination = Destination::trash;
    record.originalPath = std::move(path);
    record.identity = FileIdentity{2049, 77};
    record.bytes = 8192;
    record.reason = "Mezipam\xC4\x9B\xC5\xA5";
    return record;
}

class OperationLogTest : public test::ThrowawayTree {
protected:
    std::string journal() const { return path("data/sub/operations.jsonl"); }
    // Writes past the log object, with no LF added. Output streams create no folders, so callers
    // construct an OperationLog on journal() first. The temporary stream closes at the end of the
    // statement, so the bytes are in the file before the next read or append.
    void appendRaw(std::string_view bytes) const {
        std::ofstream(journal(), std::ios::binary | std::ios::app) << bytes;
    }
};

TEST_F(OperationLogTest, NewFileIsPrivateAndExistingFileKeepsItsMode) {
    // With no mask in force, the mode found below can only come from the log itself; a mask such
    // as 077 would turn even a 0666 request into 0600 and hide the difference. The mask belongs to
    // the whole process, so it is put back before any assertion can leave the test.
    const mode_t previous = ::umask(0);
    OperationLog log(journal());
    ::umask(previous);
    struct stat status{};
    ASSERT_EQ(::stat(journal().c_str(), &status), 0);
    // 07777 drops the file type bits and keeps the permission, set-id and sticky bits.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(status.st_size, 0);

    const std::string other = write("other.jsonl", "kept\n");
    // Owner read and write plus group read is 0640, deliberately different from the 0600 of a new
    // file, so a log that reset the mode on opening would show up.
    fs::permissions(other, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    OperationLog existing(other);
    ASSERT_EQ(::stat(other.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(readWholeFile(other), "kept\n");
}

TEST_F(OperationLogTest, AppendsExactLinesAndSignalsEachDurableStep) {
    int steps = 0;
    // The hook holds a reference to a local variable, so it must be cleared before the test ends.
    // It stays installed over the failing append too, which is why the count of 2 also proves that
    // a rejected record signals no step.
    setDurableStepHook([&] { ++steps; });
    OperationLog log(journal());
    const LogRecord first = recordOf(Uuid::random(), Phase::intent);
    const LogRecord second = recordOf(first.id, Phase::done);
    log.append(first);
    EXPECT_EQ(readWholeFile(journal()), journalLine(first) + "\n") << "no leading LF in an empty file";
    log.append(second);
    // Strict JSON output refuses the lone 0xFF byte. The file comparison below shows that the
    // failure comes before a single byte is written, not even part of a line.
    EXPECT_THROW(log.append(recordOf(first.id, Phase::failed, "/home/ann/bad\xFF")), nlohmann::json::type_error)
        << "a path that is no UTF-8 cannot be journalled";
    setDurableStepHook({});
    EXPECT_EQ(readWholeFile(journal()), journalLine(first) + "\n" + journalLine(second) + "\n");
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(log.records(), (std::vector<LogRecord>{first, second}));
}

// Nothing else can see whether a record reached the disk: each append must
// be synced, with the whole record in the file, before it returns and the
// operation goes on.
TEST_F(OperationLogTest, EachAppendIsSyncedWholeBeforeTheStepIsTaken) {
    OperationLog log(journal());
    std::vector<std::string> events;
    // Installed after the log is constructed, so only syncs made by append() are recorded. The
    // size is taken at the moment of the sync; the check below can then tell whether the whole
    // record was already in the file.
    setSyncHook([&](int fd) {
        struct stat status{};
        ASSERT_EQ(::fstat(fd, &status), 0);
        // The entry under /proc/self/fd is a link to the open file, and equivalent() follows it
        // and compares the files themselves, so a sync of something else, such as the folder, is
        // told apart.
        const bool isJournal = fs::equivalent(fs::path("/proc/self/fd") / std::to_string(fd), journal());
        events.push_back((isJournal ? "sync journal at " : "sync other at ") + std::to_string(status.st_size));
    });
    setDurableStepHook([&] { events.push_back("step"); });
    const Uuid id = Uuid::random();
    for (const Phase phase : {Phase::intent, Phase::done, Phase::purged}) {
        events.clear();
        log.append(recordOf(id, phase));
        // The size after append() returns must equal the size seen by the sync, so nothing was
        // written later. Comparing the whole list also fixes the order and rules out a second sync
        // or step.
        EXPECT_EQ(events, (std::vector<std::string>{"sync journal at " + std::to_string(fs::file_size(journal())),
                                                    "step"}))
            << rawValue(phase);
    }
    setSyncHook({});
    setDurableStepHook({});
}

TEST_F(OperationLogTest, ClosesATornLineAndSkipsIt) {
    OperationLog log(journal());
    const LogRecord before = recordOf(Uuid::random(), Phase::intent);
    // The first 40 bytes of a line, without an LF, as an interrupted write leaves them.
    const std::string torn = journalLine(recordOf(Uuid::random(), Phase::intent)).substr(0, 40);
    appendRaw(journalLine(before) + "\n" + torn);

    const LogRecord after = recordOf(Uuid::random(), Phase::intent);
    log.append(after);
    // The append has to notice that the file does not end in an LF and put one in first. Without
    // it the torn bytes and the new record would form one undecodable line, and the good record
    // would be lost with the bad.
    EXPECT_EQ(readWholeFile(journal()),
              journalLine(before) + "\n" + torn + "\n" + journalLine(after) + "\n") << "the torn bytes stay";
    EXPECT_EQ(log.records(), (std::vector<LogRecord>{before, after}));
}

// An append of several records leaves the bytes their appends one by one
// leave, whatever the file ended with (nothing, a whole line, a torn one),
// with one sync of them all and one durable step.
TEST_F(OperationLogTest, ABatchLeavesTheBytesOfItsRecordsAppendedOneByOne) {
    const Uuid id = Uuid::random();
    // The first and third records share an id and the last path is not ASCII, so the batch covers
    // a repeated operation and multi-byte text.
    const std::vector<LogRecord> batch{recordOf(id, Phase::intent), recordOf(Uuid::random(), Phase::intent),
                                       recordOf(id, Phase::done, "/home/ann/.cache/ž")};
    const std::string whole = journalLine(recordOf(Uuid::random(), Phase::done)) + "\n";
    const std::string torn = journalLine(recordOf(Uuid::random(), Phase::intent)).substr(0, 40);
    for (const std::string& start : {std::string(), whole, torn}) {
        const std::string single = path("single.jsonl");
        const std::string batched = path("batched.jsonl");
        // Both files start afresh for each of the three beginnings; otherwise the second round
        // would run on top of the first.
        fs::remove(single);
        fs::remove(batched);
        OperationLog oneByOne(single);
        OperationLog together(batched);
        // The starting bytes arrive after the log objects exist, so how the file ends must be
        // looked up when appending, not remembered from construction.
        std::ofstream(single, std::ios::binary | std::ios::app) << start;
        std::ofstream(batched, std::ios::binary | std::ios::app) << start;
        for (const LogRecord& record : batch) oneByOne.append(record);

        int syncs = 0;
        int steps = 0;
        // The one-by-one file is already complete here, so its size is the size the batched file
        // must have when it is synced. A sync after only some of the records would find a smaller
        // file.
        setSyncHook([&](int fd) {
            EXPECT_EQ(fs::file_size(fs::path("/proc/self/fd") / std::to_string(fd)), fs::file_size(single))
                << "synced whole";
            ++syncs;
        });
        setDurableStepHook([&] { ++steps; });
        together.append(batch);
        setSyncHook({});
        setDurableStepHook({});

        EXPECT_EQ(readWholeFile(batched), readWholeFile(single)) << "starting with \"" << start << "\"";
        EXPECT_EQ(syncs, 1);
        EXPECT_EQ(steps, 1);
        // The whole starting line is a record of its own, giving 1 + 3 = 4; an empty or torn start
        // adds none and leaves 3.
        EXPECT_EQ(together.records().size(), start == whole ? 4u : 3u);
    }
}

TEST_F(OperationLogTest, ABatchWithARecordThatCannotBeWrittenWritesNone) {
    OperationLog log(journal());
    const LogRecord kept = recordOf(Uuid::random(), Phase::intent);
    log.append(kept);
    // The good record stands before the bad one, so an append that encoded and wrote record by
    // record would leave the first in the file before throwing.
    const std::vector<LogRecord> batch{recordOf(Uuid::random(), Phase::intent),
                                       recordOf(Uuid::random(), Phase::failed, "/home/ann/bad\xFF")};
    EXPECT_THROW(log.append(batch), nlohmann::json::type_error);
    EXPECT_EQ(readWholeFile(journal()), journalLine(kept) + "\n");
    int steps = 0;
    setDurableStepHook([&] { ++steps; });
    log.append(std::vector<LogRecord>{});
    setDurableStepHook({});
    EXPECT_EQ(steps, 0) << "an empty batch touches nothing";
    EXPECT_EQ(readWholeFile(journal()), journalLine(kept) + "\n");
}

TEST_F(OperationLogTest, ReadersSkipBlankAndUndecodableLines) {
    OperationLog log(journal());
    const LogRecord kept = recordOf(Uuid::random(), Phase::done);
    std::string fractional = journalLine(kept);
    // The 9 characters "08:15:00Z" become a time with half a second, which the reader does not
    // take. Had the text not been found, replace() would throw, so the test cannot go on with an
    // unchanged line.
    fractional.replace(fractional.find("08:15:00Z"), 9, "08:15:00.5Z");
    // In order: two blank lines, the good record, a blank line, the fractional time, an object
    // without fields, and bytes that are no UTF-8. One good record must come out of all this.
    appendRaw("\n\n" + journalLine(kept) + "\n\n" + fractional + "\n{}\n\xFF\xFE\n");
    EXPECT_EQ(log.records(), std::vector<LogRecord>{kept});
    EXPECT_EQ(log.current(), std::vector<LogRecord>{kept});
}

TEST_F(OperationLogTest, CurrentKeepsTheLastRecordInOrderOfFirstAppearanceNewestFirst) {
    OperationLog log(journal());
    const Uuid a = Uuid::random(), b = Uuid::random(), c = Uuid::random();
    // First appearances run a, b, c, so the result is c, b, a. The last line belongs to a, which
    // still comes out last, with its restored record.
    for (const LogRecord& record :
         {recordOf(a, Phase::intent), recordOf(b, Phase::intent), recordOf(a, Phase::done),
          recordOf(c, Phase::intent), recordOf(b, Phase::failed), recordOf(a, Phase::restored)})
        log.append(record);
    const std::vector<LogRecord> current = log.current();
    ASSERT_EQ(current.size(), 3u);
    EXPECT_EQ(current[0], recordOf(c, Phase::intent));
    EXPECT_EQ(current[1], recordOf(b, Phase::failed));
    EXPECT_EQ(current[2], recordOf(a, Phase::restored)) << "a later record does not move an operation forward";
}

// What current() answers by definition: every line decoded on its own, the
// last record of each operation kept, operations in order of their first
// decodable record, newest first.
std::vector<LogRecord> lastRecordOfEachOperation(std::string_view bytes) {
    std::map<Uuid, LogRecord> last;
    std::vector<Uuid> firstSeen;
    while (!bytes.empty()) {
        // Without an LF, find() gives npos, and the minimum turns that into the rest of the text,
        // so an unended last line is still decoded. For "ab\ncd" the ends are 2 and then 2.
        const std::size_t end = std::min(bytes.find('\n'), bytes.size());
        if (auto record = decodeJournalLine(bytes.substr(0, end))) {
            // Must run before the insertion below, which would make every id look already seen and
            // leave the order empty. Undecodable lines never get here, so they neither place an
            // operation nor replace its record.
            if (!last.contains(record->id)) firstSeen.push_back(record->id);
            last.insert_or_assign(record->id, std::move(*record));
        }
        // Steps over the LF too, but not past the end: for the final "cd", end + 1 is 3 and the
        // size 2, and removing more than the view holds is undefined.
        bytes.remove_prefix(std::min(end + 1, bytes.size()));
    }
    std::vector<LogRecord> result;
    for (auto id = firstSeen.rbegin(); id != firstSeen.rend(); ++id) result.push_back(last.at(*id));
    return result;
}

// Three operations with names a test can read back.
const Uuid kA = *Uuid::parse("A0000000-0000-4000-8000-00000000000A");
const Uuid kB = *Uuid::parse("B0000000-0000-4000-8000-00000000000B");
const Uuid kC = *Uuid::parse("C0000000-0000-4000-8000-00000000000C");

std::string line(const Uuid& id, Phase phase, std::string path = "/home/ann/.cache/x") {
    return journalLine(recordOf(id, phase, std::move(path))) + "\n";
}

// Changes the first match only. A missing match is reported as a test failure, since an untouched
// line would otherwise let a case pass without testing its variation.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) ADD_FAILURE() << "no \"" << from << "\" in " << text;
    else text.replace(at, from.size(), to);
    return text;
}

// A line cut short by a crash, `missing` bytes before its end; the next
// append closes it with an LF.
std::string torn(const Uuid& id, Phase phase, std::size_t missing = 12) {
    // journalLine() gives no LF, so the count starts at the closing brace: with 1 missing, just
    // the brace is gone. `missing` must not exceed the line's length, or the subtraction wraps
    // round and substr() returns the whole line.
    const std::string whole = journalLine(recordOf(id, phase));
    return whole.substr(0, whole.size() - missing);
}

// The same object with its keys in reverse order, as another writer may leave it.
std::string keysReversed(const std::string& text) {
    // The ordered variant is needed on both sides: plain nlohmann::json sorts its keys, which
    // would undo the reversal. The LF at the end of the input counts as white space, and dump()
    // writes none, so one is added back.
    const auto object = nlohmann::ordered_json::parse(text);
    nlohmann::ordered_json reversed = nlohmann::ordered_json::object();
    std::vector<std::pair<std::string, nlohmann::ordered_json>> members;
    for (const auto& [key, value] : object.items()) members.emplace_back(key, value);
    for (auto member = members.rbegin(); member != members.rend(); ++member) reversed[member->first] = member->second;
    return reversed.dump() + "\n";
}

// "c:intent a:done": the operations' names and phases, as current() lists them.
std::string summary(const std::vector<LogRecord>& records) {
    std::string out;
    for (const LogRecord& record : records) {
        if (!out.empty()) out += ' ';
        // An id outside the three shows as "?", so an unexpected operation is visible in the
        // failure text.
        out += record.id == kA ? "a" : record.id == kB ? "b" : record.id == kC ? "c" : "?";
        out += ':';
        out += rawValue(record.phase);
    }
    return out;
}

// `rule` is also used as the test's name, so it must be unique and hold only letters and digits.
// `bytes` is a function rather than a string, so the journal is built while its own test runs and
// a failure reported by replaced() counts against that case.
struct JournalCase {
    const char* rule;
    std::string (*bytes)();
    const char* current;
    friend std::ostream& operator<<(std::ostream& out, const JournalCase& c) { return out << c.rule; }
};

class CurrentRecords : public OperationLogTest, public ::testing::WithParamInterface<JournalCase> {};

TEST_P(CurrentRecords, AreTheLastDecodableRecordOfEachOperation) {
    const JournalCase& c = GetParam();
    OperationLog log(journal());
    const std::string bytes = c.bytes();
    appendRaw(bytes);
    const std::vector<LogRecord> expected = lastRecordOfEachOperation(bytes);
    // Holds the reference decoder to an answer written by hand; if it and current() were wrong in
    // the same way, comparing them with each other alone would not show it. The next check then
    // compares full records, including paths and sizes that the summary leaves out.
    EXPECT_EQ(summary(expected), c.current) << "the definition itself";
    EXPECT_EQ(log.current(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Journals, CurrentRecords,
    ::testing::Values(
        JournalCase{"emptyFile", [] { return std::string(); }, ""},
        JournalCase{"blankLinesOnly", [] { return std::string("\n\n\n"); }, ""},
        JournalCase{"recordsOfOneOperationSpreadOut",
                    [] {
                        // a, b and c first appear in that order, so they are listed c, b, a, each
                        // with the phase of its last line, however far apart its lines are.
                        return line(kA, Phase::intent) + line(kB, Phase::intent) + line(kC, Phase::intent) +
                               line(kA, Phase::done) + "\n" + line(kB, Phase::done) + line(kC, Phase::failed) +
                               line(kA, Phase::done, "/home/ann/.cache/y") + line(kB, Phase::purged) +
                               line(kA, Phase::purged);
                    },
                    "c:failed b:purged a:purged"},
        JournalCase{"tornLastLineLeavesTheEarlierRecord",
                    [] {
                        // The torn purge of a is skipped, so its earlier done record stands
                        // instead of a disappearing.
                        return line(kA, Phase::intent) + line(kA, Phase::done) + line(kB, Phase::intent) +
                               torn(kA, Phase::purged) + "\n" + line(kB, Phase::done);
                    },
                    "b:done a:done"},
        JournalCase{"tornFirstLineDoesNotPlaceTheOperation",
                    [] { return torn(kA, Phase::intent) + "\n" + line(kB, Phase::intent) + line(kA, Phase::done); },
                    "a:done b:intent"},
        JournalCase{"tornLineAtTheEndWithoutLF",
                    [] { return line(kA, Phase::intent) + line(kB, Phase::intent) + torn(kA, Phase::done, 1); },
                    "b:intent a:intent"},
        JournalCase{"wholeLastLineWithoutLF",
                    [] {
                        // Only the LF is gone, so the line is complete and must count; in the case
                        // before, the closing brace is missing as well and the line must not.
                        std::string last = line(kA, Phase::done);
                        last.pop_back();
                        return line(kA, Phase::intent) + line(kB, Phase::intent) + last;
                    },
                    "b:intent a:done"},
        JournalCase{"garbageBetweenRecords",
                    [] {
                        // Several of these lines are valid JSON yet no record: an empty object, an
                        // array, null. The object with nothing but b's id must not place b in the
                        // list.
                        return std::string("{}\n\xFF\xFE\nnot json\n[1,2]\n") + line(kA, Phase::intent) +
                               "{\"id\":\"" + kB.text() + "\"}\n" + line(kA, Phase::done) + "null\n";
                    },
                    "a:done"},
        JournalCase{"linesOfTheWrittenShapeWithValuesNoReaderTakes",
                    [] {
                        // Each line is a good one with a single flaw: an unknown phase or
                        // destination, a fractional second, second 61, a device of 2 to the power
                        // 32, a non-hexadecimal digit in the id, a byte that is no UTF-8, text
                        // after the brace, a number given as a string. Accepting any of them would
                        // replace a's intent record or add another operation.
                        const std::string done = line(kA, Phase::done);
                        return line(kA, Phase::intent) +
                               replaced(done, "\"phase\":\"done\"", "\"phase\":\"moved\"") +
                               replaced(done, "08:15:00Z", "08:15:00.5Z") +
                               replaced(done, "08:15:00Z", "08:15:61Z") +
                               replaced(done, "\"device\":2049", "\"device\":4294967296") +
                               replaced(done, "\"destination\":\"trash\"", "\"destination\":\"bin\"") +
                               replaced(done, kA.text(), "A0000000-0000-4000-8000-00000000000Z") +
                               replaced(done, "/home/ann", "/home/\xFF") + replaced(done, "\"}\n", "\"}x\n") +
                               replaced(line(kB, Phase::intent), "\"bytes\":8192", "\"bytes\":\"8192\"");
                    },
                    "a:intent"},
        JournalCase{"keysInAnotherOrderReadThroughJson",
                    [] {
                        // The first sight of c is a reversed line, so such lines must be able to
                        // place an operation as well as update one.
                        return line(kA, Phase::intent) + line(kB, Phase::intent) +
                               keysReversed(line(kA, Phase::done)) + keysReversed(line(kC, Phase::failed));
                    },
                    "c:failed b:intent a:done"},
        JournalCase{"escapedTextsReadThroughJson",
                    [] {
                        return line(kA, Phase::intent, "/home/ann/\"quoted\"\\and\nnew line") +
                               line(kB, Phase::intent) +
                               replaced(line(kA, Phase::done), "/home/ann/.cache/x", "\\/home\\/ann\\/\\u017e") +
                               replaced(line(kB, Phase::done), "\"reason\":\"Mezipam", "\"reason\":\"\\u004dezipam");
                    },
                    "b:done a:done"},
        JournalCase{"spacesAndCarriageReturnsReadThroughJson",
                    [] {
                        std::string crlf = line(kB, Phase::intent);
                        // Puts the CR in front of the final LF, so it reaches the decoder as the
                        // last character of the line.
                        crlf.insert(crlf.size() - 1, "\r");
                        return " " + line(kA, Phase::intent) + crlf + replaced(line(kA, Phase::done), ",", " , ");
                    },
                    "b:intent a:done"},
        JournalCase{"idInLowerCaseIsTheSameOperation",
                    [] {
                        // Ids are compared by value, not by spelling; comparing the text would
                        // list the lower-case line as a separate operation and leave a at intent.
                        std::string lower = kA.text();
                        std::ranges::transform(lower, lower.begin(), [](char ch) { return std::tolower(ch); });
                        return line(kA, Phase::intent) + line(kB, Phase::intent) +
                               replaced(line(kA, Phase::done), kA.text(), lower);
                    },
                    "b:intent a:done"},
        JournalCase{"aLaterDuplicateIdKeyNamesTheOperation",
                    [] {
                        // Drops the closing brace and the LF, then adds a second id key. The last
                        // key wins, so the line purges b although it starts with a's id, and a
                        // stays at intent. A reader that stopped at the first id would get both
                        // wrong.
                        const std::string purged = line(kA, Phase::purged);
                        return line(kA, Phase::intent) + line(kB, Phase::intent) +
                               purged.substr(0, purged.size() - 2) + ",\"id\":\"" + kB.text() + "\"}\n";
                    },
                    "b:purged a:intent"}),
    [](const ::testing::TestParamInfo<JournalCase>& info) { return std::string(info.param.rule); });

// Many operations whose lines take every path through the readers, mixed.
TEST_F(OperationLogTest, CurrentOfALongMixedJournalIsTheLastDecodableRecordOfEachOperation) {
    OperationLog log(journal());
    std::vector<Uuid> ids(300);
    for (Uuid& id : ids) id = Uuid::random();
    std::string bytes;
    for (std::size_t i = 0; i < 3 * ids.size(); ++i) {
        // 7 and 300 share no factor, so each run of 300 lines visits every operation once, out of
        // order: indexes 0, 7, 14 and so on, with 301 wrapping to 1 at i = 43. Lines of one
        // operation are thus 300 apart, which leaves i % 6 unchanged, so the number in the path is
        // what tells its phases' repeats apart.
        const Uuid& id = ids[(i * 7) % ids.size()];
        const Phase phase = static_cast<Phase>(i % 6);
        const std::string whole = line(id, phase, "/home/ann/.cache/" + std::to_string(i));
        // Of every nine lines, three are undecodable (torn, fractional time, leading garbage), one
        // has its keys reversed and five are plain. The torn ones lose between 1 and 40 bytes.
        switch (i % 9) {
        case 0: bytes += torn(id, phase, i % 40 + 1) + "\n"; break;
        case 1: bytes += keysReversed(whole); break;
        case 2: bytes += replaced(whole, "08:15:00Z", "08:15:00.25Z"); break;
        case 3: bytes += "garbage " + whole; break;
        default: bytes += whole;
        }
    }
    // The journal ends in a torn line without an LF, which must not replace the last good record
    // of its operation.
    bytes += torn(ids[5], Phase::purged);
    appendRaw(bytes);
    const std::vector<LogRecord> expected = lastRecordOfEachOperation(bytes);
    EXPECT_EQ(log.current(), expected);
    // If nothing could be decoded, two empty lists would compare equal and the check above would
    // prove nothing.
    EXPECT_GT(expected.size(), ids.size() / 2) << "the journal holds a good share of decodable operations";
}

TEST_F(OperationLogTest, AMissingFileFailsAndIsNotRecreated) {
    OperationLog log(journal());
    // The log object outlives its file. Reading and appending must both report that, and the
    // append must not quietly start an empty journal in its place.
    fs::remove(journal());
    EXPECT_THROW((void)log.records(), std::system_error);
    EXPECT_THROW(log.append(recordOf(Uuid::random(), Phase::intent)), std::system_error);
    EXPECT_FALSE(fs::exists(journal()));
    // A second call, to get hold of the error and check its text. If it did not throw, nothing
    // here would be checked; the first expectation above covers that.
    try {
        (void)log.records();
    } catch (const std::system_error& error) {
        EXPECT_EQ(userDescription(error), "Otevření deníku " + journal() + ": položka už neexistuje")
            << "the banner's sentence is Czech";
    }
    // Creating the file is left to construction, so a new object on the same path starts an empty
    // journal.
    OperationLog again(journal());
    EXPECT_TRUE(again.records().empty());
}

TEST_F(OperationLogTest, FolderThatCannotBeMadeFails) {
    // An ordinary file stands where the folder would have to be, so the constructor itself must
    // fail, before any append is tried.
    write("blocker");
    EXPECT_THROW(OperationLog(path("blocker/operations.jsonl")), std::system_error);
}

// Every engine makes its own log object, so two objects often share one file.
TEST_F(OperationLogTest, ThreadsOnTwoObjectsNeverLoseOrTearARecord) {
    OperationLog first(journal());
    OperationLog second(journal());
    constexpr int kThreads = 6;
    constexpr int kEach = 20;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it; the logs are captured by
        // reference and outlive the threads, which are joined below.
        threads.emplace_back([&, t] {
            // Even threads use one object and odd threads the other, so appends compete both
            // within an object and between the two. Locking inside each object alone would not
            // keep them apart.
            OperationLog& log = t % 2 == 0 ? first : second;
            // Paths are numbered t * 100 + i, for example 307 for thread 3 and round 7. They stay
            // distinct as long as kEach is at most 100.
            for (int i = 0; i < kEach; ++i)
                log.append(recordOf(Uuid::random(), Phase::intent, "/home/ann/" + std::to_string(t * 100 + i)));
        });
    }
    for (std::thread& thread : threads) thread.join();

    const std::string bytes = readWholeFile(journal());
    // 6 threads with 20 records each make 120 line ends; a lost line or a stray LF changes the
    // count. Decoding the same number of records below shows that no line was torn.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), kThreads * kEach);
    const std::vector<LogRecord> records = second.records();
    ASSERT_EQ(records.size(), static_cast<std::size_t>(kThreads * kEach));
    std::set<std::string> paths;
    for (const LogRecord& record : records) paths.insert(record.originalPath);
    // Distinct paths rule out one record written twice making up for another that was lost.
    EXPECT_EQ(paths.size(), records.size());
}

} // namespace
} // namespace velmora
