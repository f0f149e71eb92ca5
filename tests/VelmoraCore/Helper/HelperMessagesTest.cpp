/*
 * Checks the JSON texts that carry requests and replies. Values are encoded and decoded again, a
 * few texts are compared letter by letter so that the wire form cannot drift, and malformed texts
 * must decode to nothing. The two directions treat bad UTF-8 differently: a request holding it is
 * not encoded at all, while a reply has it replaced.
 */
#include "Helper/HelperMessages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

namespace velmora {
namespace {

// Negative counts give dates before the epoch, which the round trip has to keep.
Date bornAt(std::int64_t nanoseconds) { return Date{std::chrono::nanoseconds(nanoseconds)}; }

TEST(HelperMessages, RequestsRoundTrip) {
    // The numbers sit at the ends of their types, and the texts hold quotes, a tab, a zero byte
    // and letters beyond ASCII. An EntryMark holds a birth date, a generation, or neither; the one
    // with Date{} and 0 checks that a zero value is not taken for an absent one.
    const HelperRequest requests[] = {
        VersionRequest{},
        HistoryRequest{},
        QuarantineRequest{"/Library/Caches/com.vendor.app", 42, 7, {}, "Mezipaměť"},
        QuarantineRequest{"/Library/Caches/Caf\xC3\xA9 \"%\" -x", std::numeric_limits<std::int32_t>::min(),
                          std::numeric_limits<std::uint64_t>::max(), EntryMark{bornAt(-1), std::nullopt},
                          std::string("tab\tnul", 7)},
        QuarantineRequest{"/x", std::numeric_limits<std::int32_t>::max(), 0,
                          EntryMark{bornAt(std::numeric_limits<std::int64_t>::max()), std::nullopt}, ""},
        QuarantineRequest{"/x", 1, 2, EntryMark{std::nullopt, std::numeric_limits<std::uint32_t>::max()}, "r"},
        QuarantineRequest{"/x", 1, 2, EntryMark{Date{}, 0u}, "r"},
        RestoreRequest{"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"},
        PurgeRequest{"e621e1f8-c36c-495a-93fc-0c247a3e6e5f"},
        PurgeExpiredRequest{},
        SetDaemonRequest{"/Library/LaunchDaemons/com.vendor.plist", true},
        SetDaemonRequest{"/Library/LaunchDaemons/com.vendor.plist", false},
    };
    for (const HelperRequest& request : requests) {
        const auto text = encodeRequest(request);
        // Asserted rather than expected, since the next line dereferences the text.
        ASSERT_TRUE(text);
        EXPECT_EQ(decodeRequest(*text), request) << *text;
    }
}

TEST(HelperMessages, RequestWireFormIsFixed) {
    // Pins the order of the keys as well as their names, and shows that an empty mark leaves no
    // key behind, neither a null nor a zero.
    EXPECT_EQ(encodeRequest(QuarantineRequest{"/Library/Caches/a", -1, 2, {}, "r"}),
              R"({"message":"quarantine","path":"/Library/Caches/a","device":-1,"inode":2,"reason":"r"})");
    // The date travels as a whole number of nanoseconds. This one is beyond 2^53, so a passage
    // through a double would change its last digits.
    EXPECT_EQ(encodeRequest(QuarantineRequest{"/a", 1, 2, EntryMark{bornAt(1'700'000'000'123'456'789), {}}, "r"}),
              R"({"message":"quarantine","path":"/a","device":1,"inode":2,"born":1700000000123456789,"reason":"r"})");
    EXPECT_EQ(encodeRequest(QuarantineRequest{"/a", 1, 2, EntryMark{{}, 7u}, "r"}),
              R"({"message":"quarantine","path":"/a","device":1,"inode":2,"generation":7,"reason":"r"})");
    EXPECT_EQ(encodeRequest(SetDaemonRequest{"/p", true}), R"({"message":"setDaemon","path":"/p","enabled":true})");
    EXPECT_EQ(encodeRequest(PurgeExpiredRequest{}), R"({"message":"purgeExpired"})");
}

TEST(HelperMessages, APathThatIsNotUtf8IsNeverSent) {
    // 0xFF occurs nowhere in UTF-8, and the 0xC3 below opens a two-byte letter whose second byte
    // is missing. Replacing such bytes would name a different path, so there is no text at all.
    EXPECT_FALSE(encodeRequest(QuarantineRequest{"/Library/Caches/bad\xFF", 1, 2, {}, "r"}));
    EXPECT_FALSE(encodeRequest(SetDaemonRequest{"/\xC3", true}));
}

struct BadRequest {
    const char* json;
    const char* rule;
};

// Shows the broken rule in a failing test's name line instead of the members of the struct.
void PrintTo(const BadRequest& c, std::ostream* out) { *out << c.rule; }

class MalformedRequest : public ::testing::TestWithParam<BadRequest> {};

TEST_P(MalformedRequest, DecodesToNothing) {
    // An empty optional is the whole answer; the decoder does not say which rule was broken, so
    // the row's own text has to.
    EXPECT_FALSE(decodeRequest(GetParam().json)) << GetParam().rule;
}

// The quarantine rows are complete but for one fault, so no other check can hide the one being
// tested. The numbers are the first outside their type: 2147483648 is 2^31, 4294967296 is 2^32,
// 9223372036854775808 is 2^63 and 18446744073709551616 is 2^64. Nothing is rounded, clamped or
// converted from text to make it fit.
INSTANTIATE_TEST_SUITE_P(Cases, MalformedRequest, ::testing::Values(
    BadRequest{"", "empty"},
    BadRequest{"{\"message\":\"version\"", "cut short"},
    BadRequest{"[\"version\"]", "not an object"},
    BadRequest{"{}", "no message"},
    BadRequest{"{\"message\":1}", "message not a text"},
    BadRequest{"{\"message\":\"Version\"}", "message names are exact"},
    BadRequest{"{\"message\":\"erase\"}", "unknown message"},
    BadRequest{"{\"message\":\"restore\"}", "argument missing"},
    BadRequest{"{\"message\":\"purge\",\"id\":5}", "id not a text"},
    BadRequest{R"({"message":"quarantine","path":"/a","device":2147483648,"inode":1,"reason":""})", "device above int32"},
    BadRequest{R"({"message":"quarantine","path":"/a","device":-2147483649,"inode":1,"reason":""})", "device below int32"},
    BadRequest{R"({"message":"quarantine","path":"/a","device":1.5,"inode":1,"reason":""})", "device not whole"},
    BadRequest{R"({"message":"quarantine","path":"/a","device":1,"inode":-1,"reason":""})", "negative inode"},
    BadRequest{R"({"message":"quarantine","path":"/a","device":1,"inode":18446744073709551616,"reason":""})", "inode above uint64"},
    BadRequest{R"({"message":"quarantine","path":"/a","device":"1","inode":1,"reason":""})", "device as text"},
    BadRequest{R"({"message":"quarantine","device":1,"inode":1,"reason":""})", "path missing"},
    BadRequest{R"({"message":"quarantine","path":"/a","device":1,"inode":1,"born":"1","reason":""})", "born as text"},
    BadRequest{R"({"message":"quarantine","path":"/a","device":1,"inode":1,"born":1.5,"reason":""})", "born not whole"},
    BadRequest{R"({"message":"quarantine","path":"/a","device":1,"inode":1,"born":9223372036854775808,"reason":""})", "born above int64"},
    BadRequest{R"({"message":"quarantine","path":"/a","device":1,"inode":1,"generation":4294967296,"reason":""})", "generation above uint32"},
    BadRequest{R"({"message":"quarantine","path":"/a","device":1,"inode":1,"generation":-1,"reason":""})", "negative generation"},
    BadRequest{R"({"message":"quarantine","path":"/a","device":1,"inode":1,"generation":null,"reason":""})", "generation null"},
    BadRequest{R"({"message":"setDaemon","path":"/a","enabled":1})", "enabled not a boolean"},
    BadRequest{"{\"message\":\"version\",\"x\":\"\xFF\"}", "not UTF-8"}));

TEST(HelperMessages, UnknownFieldsAreIgnored) {
    // An additional field does no harm whatever its type, so a sender may add one without breaking
    // this decoder. The text as a whole must still be valid UTF-8, as the last row above requires.
    EXPECT_EQ(decodeRequest(R"({"message":"history","extra":[1,2]})"), HelperRequest{HistoryRequest{}});
}

TEST(HelperMessages, RepliesRoundTripWithTheirTextsUnchanged) {
    // The history is JSON inside JSON; its escaped slashes must arrive exactly as sent.
    const std::string records = R"([{"id":"A","originalPath":"\/Library\/Caches\/x","date":7.5}])";
    // The members are version, records and error, in that order. They are independent of each
    // other: all may be absent, and records and error may come together. The error here is itself
    // JSON and must return as the same text.
    const HelperReply replies[] = {
        {},
        {"4", {}, {}},
        {{}, records, {}},
        {{}, {}, R"({"posix":{"_0":"move","_1":13}})"},
        {{}, "[]", "both may come"},
    };
    for (const HelperReply& reply : replies) EXPECT_EQ(decodeReply(encodeReply(reply)), reply);
    // Absent members leave no key, so a reply with nothing to say is an empty object.
    EXPECT_EQ(encodeReply({}), "{}");
}

TEST(HelperMessages, ReplyTextsThatAreNotUtf8AreRepaired) {
    const auto reply = decodeReply(encodeReply({{}, {}, "bad \xFF byte"}));
    ASSERT_TRUE(reply);
    // The stray 0xFF becomes U+FFFD, whose UTF-8 bytes are EF BF BD, and the text around it stays.
    EXPECT_EQ(reply->error, "bad \xEF\xBF\xBD byte");
}

TEST(HelperMessages, MalformedRepliesDecodeToNothing) {
    // A member may be missing, but one that is present must be a text: null does not count as
    // absent, and a number or a list is not converted.
    for (const char* bad : {"", "[]", "\"4\"", R"({"version":4})", R"({"error":null})", R"({"records":[]})"})
        EXPECT_FALSE(decodeReply(bad)) << bad;
}

} // namespace
} // namespace velmora
