// The helper client against a scripted helper on a real socket: every form
// of reply, the one retry after a failed connection (and never after a
// failure the helper reported), and a helper that never answers while the
// window's thread keeps running.
#include "Services/XPCSystemService.h"
#include "System/SystemError.h"
#include "VelmoraMain/Doubles/ScriptedHelper.h"
#include "VelmoraMain/Doubles/WaitFor.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <mutex>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using test::ScriptedHelper;

// Records the waits between attempts instead of sleeping.
struct RecordedWaits {
    // Held while a wait is added, so the recorder may be called from another thread. The tests
    // read the list without it, once the call they made has answered.
    std::mutex mutex;
    std::vector<std::chrono::milliseconds> waits;

    // The returned function keeps a pointer to this object, which must therefore outlive the
    // service holding the function. The tests keep that order by declaring the waits before the
    // service, or in the fixture.
    XPCSystemService::Wait recorder() {
        return [this](std::chrono::milliseconds delay) {
            std::lock_guard lock(mutex);
            waits.push_back(delay);
        };
    }
};

// Flattens a result to one string. The prefix "connection " or "error " keeps a failed connection
// apart from a failure the helper reported, the difference on which a retry depends, so one string
// comparison checks both the kind and the text.
template <typename T>
std::string outcome(const ServiceResult<T>& result, const std::function<std::string(const T&)>& value) {
    if (result) return "ok " + value(*result);
    return std::string(result.error().connection ? "connection " : "error ") + result.error().text.toStdString();
}

std::string outcome(const ServiceResult<void>& result) {
    if (result) return "ok";
    return std::string(result.error().connection ? "connection " : "error ") + result.error().text.toStdString();
}

// The id is random and the date is the present, so no expectation may name them; the history row
// compares just the count and the original path.
LogRecord journalRecord() {
    LogRecord record;
    record.id = Uuid::random();
    record.date = systemNow();
    record.phase = Phase::done;
    record.originalPath = "/Library/Caches/com.example";
    record.storedPath = "/Library/Application Support/Velmora System/Quarantine/x/com.example";
    record.reason = "Systémová položka";
    return record;
}

// Written in lower case on purpose to differ from the requests expected below, which carry the
// same id in capitals: the service sends the id in its upper-case form.
const Uuid kId = *Uuid::parse("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");

// One operation's call, as the text of its outcome.
using Call = std::function<std::string(XPCSystemService&)>;

const Call kVersion = [](XPCSystemService& s) {
    return outcome<std::string>(test::waitFor(s.version()), [](const std::string& v) { return v; });
};
// Gives the count and then the first record's path, such as "1 /Library/Caches/com.example". An
// empty history gives a bare "0", and records[0] is not touched.
const Call kHistory = [](XPCSystemService& s) {
    return outcome<std::vector<LogRecord>>(test::waitFor(s.history()), [](const std::vector<LogRecord>& records) {
        return std::to_string(records.size()) + (records.empty() ? "" : " " + records[0].originalPath);
    });
};

// One exchange: the call to make, the reply the helper plays, the request it must have received,
// and the outcome as text.
struct ReplyCase {
    const char* rule;
    Call call;
    HelperReply reply;
    HelperRequest sent;
    std::string expected;
};

void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.rule; }

class ReplyForms : public ::testing::TestWithParam<ReplyCase> {
protected:
    void SetUp() override {
        // A skip raised in SetUp also keeps the test's body from running, so where the scripted
        // helper cannot work the rows are reported as skipped, with the reason, and not as failed.
        if (auto reason = ScriptedHelper::skipReason()) GTEST_SKIP() << *reason;
    }
};

TEST_P(ReplyForms, BecomeAValueOrTheUsersSentence) {
    const ReplyCase& c = GetParam();
    ScriptedHelper helper;
    helper.serve({ScriptedHelper::reply(c.reply)});
    RecordedWaits waits;
    XPCSystemService service(helper.socketPath(), waits.recorder());

    EXPECT_EQ(c.call(service), c.expected);
    helper.finish();
    const auto requests = helper.requests();
    // An assertion that stops the test, since the next line reads requests[0].
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(decodeRequest(requests[0]), c.sent);
    EXPECT_TRUE(waits.waits.empty()) << "an answer is never retried";
}

// Taken from SystemError itself, so the rows check that the wire form turns into the explanation
// without repeating its wording here.
const std::string kNotRestorable = SystemError::notRestorable().explanation();

// The replies are filled by position: the version's text, the history, the error text. The history
// rows fix an order of precedence: records that decode win even over an error text; if they do not
// decode, the error text is shown; with neither, the general sentence is. Valid JSON of the wrong
// shape, [{"id":1}], counts as undecodable.
INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyForms,
    ::testing::Values(
        ReplyCase{"versionIsTheReplyText", kVersion, HelperReply{"4", std::nullopt, std::nullopt}, VersionRequest{}, "ok 4"},
        ReplyCase{"replyWithoutVersionIsNoHelper", kVersion, {}, VersionRequest{}, "error Pomocník neodpovídá."},
        ReplyCase{"emptyHistoryIsNoError", kHistory, HelperReply{std::nullopt, "[]", std::nullopt}, HistoryRequest{}, "ok 0"},
        ReplyCase{"historyRecordsWinOverAnErrorText", kHistory,
                  HelperReply{std::nullopt, historyText({journalRecord()}), "Něco"}, HistoryRequest{},
                  "ok 1 /Library/Caches/com.example"},
        ReplyCase{"undecodableHistoryWithoutText", kHistory, HelperReply{std::nullopt, R"([{"id":1}])", std::nullopt}, HistoryRequest{},
                  "error Historii nejde přečíst."},
        ReplyCase{"undecodableHistoryWithText", kHistory, HelperReply{std::nullopt, "x", SystemError::notRestorable().wire()},
                  HistoryRequest{}, "error " + kNotRestorable},
        ReplyCase{"historyWithNothing", kHistory, {}, HistoryRequest{}, "error Historii nejde přečíst."},
        ReplyCase{"quarantineSucceedsWithoutText",
                  [](XPCSystemService& s) {
                      // Values that a careless encoding would damage: a path outside ASCII, a
                      // negative number, and 1 << 40, or 1099511627776, which does not fit in 32
                      // bits. The request decoded on the helper's side must equal them all.
                      return outcome(test::waitFor(
                          s.quarantine("/Library/Caches/Žluť", -5, 1ull << 40, EntryMark{{}, 9u}, "Systémová položka")));
                  },
                  {}, QuarantineRequest{"/Library/Caches/Žluť", -5, 1ull << 40, EntryMark{{}, 9u}, "Systémová položka"},
                  "ok"},
        ReplyCase{"systemErrorBecomesItsExplanation",
                  [](XPCSystemService& s) { return outcome(test::waitFor(s.restore(kId))); },
                  HelperReply{std::nullopt, std::nullopt, SystemError::notRestorable().wire()}, RestoreRequest{"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"},
                  "error " + kNotRestorable},
        ReplyCase{"otherErrorTextUnchanged", [](XPCSystemService& s) { return outcome(test::waitFor(s.purge(kId))); },
                  HelperReply{std::nullopt, std::nullopt, "Disk je plný"}, PurgeRequest{"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"},
                  "error Disk je plný"},
        ReplyCase{"purgeExpired", [](XPCSystemService& s) { return outcome(test::waitFor(s.purgeExpired())); }, {},
                  PurgeExpiredRequest{}, "ok"},
        ReplyCase{"setDaemon",
                  [](XPCSystemService& s) {
                      return outcome(test::waitFor(s.setDaemon("/Library/LaunchDaemons/com.example.plist", false)));
                  },
                  {}, SetDaemonRequest{"/Library/LaunchDaemons/com.example.plist", false}, "ok"}),
    [](const auto& info) { return std::string(info.param.rule); });

class Retry : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto reason = ScriptedHelper::skipReason()) GTEST_SKIP() << *reason;
    }
    // Belongs to the fixture, so it outlives the service each test creates in its body and hands
    // the recorder to.
    RecordedWaits m_waits;
};

TEST_F(Retry, AFailedConnectionIsTriedOnceMoreAfterTwoSeconds) {
    ScriptedHelper helper;
    // The first connection is closed after its request arrived, so both attempts show up in the
    // helper's requests.
    helper.serve({ScriptedHelper::closeWithoutReply(), ScriptedHelper::reply({})});
    XPCSystemService service(helper.socketPath(), m_waits.recorder());

    EXPECT_EQ(outcome(test::waitFor(service.purgeExpired())), "ok");
    helper.finish();
    EXPECT_EQ(helper.requests().size(), 2u);
    EXPECT_EQ(m_waits.waits, std::vector<std::chrono::milliseconds>{2000ms});
}

TEST_F(Retry, TheSecondFailureIsFinal) {
    ScriptedHelper helper;
    helper.serve({ScriptedHelper::closeWithoutReply(), ScriptedHelper::closeWithoutReply()});
    XPCSystemService service(helper.socketPath(), m_waits.recorder());

    // version() carries a value, unlike purgeExpired() above, so the retry is checked here for the
    // other form of result too.
    const std::string result = outcome<std::string>(test::waitFor(service.version()), [](auto& v) { return v; });
    EXPECT_TRUE(result.starts_with("connection Pomocník neodpovídá: ")) << result;
    // Longer than the prefix alone, so some reason follows the colon; its wording is left open.
    EXPECT_GT(result.size(), std::string("connection Pomocník neodpovídá: ").size());
    helper.finish();
    EXPECT_EQ(helper.requests().size(), 2u);
    // Two attempts have one wait between them; after the last failure the service answers without
    // waiting again.
    EXPECT_EQ(m_waits.waits.size(), 1u);
}

TEST_F(Retry, AFailureTheHelperReportedIsNeverRepeated) {
    ScriptedHelper helper;
    // The second reply would be a success, so a service that repeated the operation would answer
    // "ok" and leave two requests instead of one.
    helper.serve({ScriptedHelper::reply(HelperReply{std::nullopt, std::nullopt, "Ne."}), ScriptedHelper::reply({})});
    XPCSystemService service(helper.socketPath(), m_waits.recorder());

    EXPECT_EQ(outcome(test::waitFor(service.setDaemon("/Library/LaunchDaemons/x.plist", true))), "error Ne.");
    EXPECT_EQ(helper.requests().size(), 1u);
    EXPECT_TRUE(m_waits.waits.empty());
}

TEST_F(Retry, SendMakesASingleAttempt) {
    ScriptedHelper helper;
    // A repeated attempt would meet the empty reply and end in "ok". A connection failure with one
    // request and no wait shows that send() leaves the retry to the operations built around it.
    helper.serve({ScriptedHelper::closeWithoutReply(), ScriptedHelper::reply({})});
    XPCSystemService service(helper.socketPath(), m_waits.recorder());

    EXPECT_TRUE(outcome(test::waitFor(service.send(PurgeExpiredRequest{}))).starts_with("connection "));
    EXPECT_EQ(helper.requests().size(), 1u);
    EXPECT_TRUE(m_waits.waits.empty());
}

TEST_F(Retry, TheRealWaitLastsTwoSecondsOnTheClockThatCountsSuspend) {
    ScriptedHelper helper;
    helper.serve({ScriptedHelper::closeWithoutReply(), ScriptedHelper::closeWithoutReply()});
    // No wait function is passed, so the service uses its own, and this test really takes two
    // seconds or more.
    XPCSystemService service(helper.socketPath());

    (void)test::waitFor(service.purgeExpired());
    helper.finish();
    const auto arrivals = helper.arrivals();
    ASSERT_EQ(arrivals.size(), 2u);
    // Only a lower bound: a busy machine may deliver the second request later, but it must never
    // come sooner.
    EXPECT_GE(arrivals[1] - arrivals[0], 2000ms);
}

// Needs no scripted helper, so it stands outside the Retry fixture and runs even where that one
// skips. The single recorded wait is the evidence of two attempts, as nobody is there to count
// requests.
TEST(NoHelper, AMissingSocketIsAConnectionFailureTriedTwice) {
    RecordedWaits waits;
    XPCSystemService service("/nonexistent/velmora/helper.socket", waits.recorder());
    const std::string result = outcome(test::waitFor(service.restore(kId)));
    EXPECT_TRUE(result.starts_with("connection Pomocník neodpovídá: ")) << result;
    EXPECT_EQ(waits.waits.size(), 1u);
}

TEST_F(Retry, AHelperThatNeverAnswersKeepsTheCallPendingButNotTheWindow) {
    ScriptedHelper helper;
    helper.serve({ScriptedHelper::hang(), ScriptedHelper::reply({})});
    XPCSystemService service(helper.socketPath(), m_waits.recorder());

    // Stays empty as long as the call is pending, so its having a value is the sign that the call
    // answered.
    std::optional<std::string> result;
    // The coroutine reaches its captures through this lambda object, so the lambda must live until
    // the coroutine ends. Calling an unnamed lambda would leave them dangling at the first
    // suspension; here "running" is declared after "call" and so destroyed before it.
    auto call = [&]() -> QCoro::Task<> {
        auto task = service.purgeExpired();
        result = outcome(co_await std::move(task));
    };
    auto running = call();

    // The main thread keeps serving its events while the helper is silent.
    int ticks = 0;
    // Ten ticks of 10 ms are about 100 ms of events served while the helper is silent. Were the
    // main thread blocked, the ticks could not come.
    QEventLoop loop;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // Equality and not "at least": the timer goes on ticking during the second loop below,
        // where the count passes 10 and has no further effect.
        if (++ticks == 10) loop.quit();
    });
    timer.start(10);
    loop.exec();
    EXPECT_EQ(ticks, 10);
    EXPECT_FALSE(result) << "no time limit: the call waits for the helper";

    helper.release();  // the helper closes without a reply; the retry gets one
    // Nothing signals the end of the call, so a second loop looks at the result every 5 ms and
    // quits once it is there. A result that came before exec() is still found at the next tick.
    QEventLoop until;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (result) until.quit();
    });
    poll.start(5);
    until.exec();
    EXPECT_EQ(result, "ok");
    // The connection that hung and was then closed counts as one failed attempt, so the usual
    // single wait came before the retry.
    EXPECT_EQ(m_waits.waits.size(), 1u);
}

} // namespace
} // namespace velmora
