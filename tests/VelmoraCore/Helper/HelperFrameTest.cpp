/*
 * Checks the framing of messages on a stream socket: a four-byte big-endian length, then the
 * payload. Frames are encoded and read back over a connected pair of sockets, and broken byte
 * streams are sent to see which failure the reader gives. The writing end is usually handed to a
 * thread that sends and then closes it, which is how the reader meets the end of the stream.
 */
#include "Helper/HelperFrame.h"
#include "Platform/UniqueFd.h"

#include <sys/socket.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace velmora {
namespace {

// Both ends of a local stream connection.
struct SocketPair {
    UniqueFd writer;
    UniqueFd reader;
};

SocketPair connectedPair() {
    int fds[2] = {-1, -1};
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    return {UniqueFd{fds[0]}, UniqueFd{fds[1]}};
}

// Sends raw bytes and closes the writing end, from its own thread so large writes cannot block the test.
std::thread sendAndClose(UniqueFd writer, std::string bytes) {
    // The thread owns the descriptor and the bytes; the lambda is mutable so that it can close the
    // descriptor itself.
    return std::thread([writer = std::move(writer), bytes = std::move(bytes)]() mutable {
        std::size_t done = 0;
        while (done < bytes.size()) {
            // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a reader
            // that has already gone into an error return, where SIGPIPE would end the test
            // process.
            const ssize_t n = ::send(writer.get(), bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        writer.reset();
    });
}

TEST(HelperFrame, LengthIsFourBytesBigEndian) {
    // The size is given because a plain literal would end at its first zero byte.
    EXPECT_EQ(encodeFrame("").value(), std::string("\0\0\0\0", 4));
    EXPECT_EQ(encodeFrame("{}").value(), std::string("\0\0\0\2{}", 6));
    // 0x010203 is 66,051; its bytes all differ, so a wrong byte order shows in the header.
    const std::string payload(0x010203, 'x');
    const std::string frame = encodeFrame(payload).value();
    EXPECT_EQ(frame.substr(0, 4), std::string("\x00\x01\x02\x03", 4));
    EXPECT_EQ(frame.size(), payload.size() + 4);
}

TEST(HelperFrame, RoundTripsEveryLengthUpToTheLimit) {
    // 255 and 256 lie on either side of the step to a second length byte, 65,543 needs a third,
    // and the limit itself must still pass.
    for (std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{255}, std::size_t{256}, std::size_t{65536 + 7},
                               kRequestLimit}) {
        std::string payload(length, '\0');
        // Neighbouring bytes differ, so a lost or shifted byte spoils the comparison.
        for (std::size_t i = 0; i < length; ++i) payload[i] = static_cast<char>(i * 31 + 7);
        SocketPair pipe = connectedPair();
        std::thread writer = sendAndClose(std::move(pipe.writer), encodeFrame(payload).value());
        const auto read = readFrame(pipe.reader.get(), kRequestLimit);
        // Joined before the assertion, which may return early: destroying a thread that is still
        // joinable ends the process.
        writer.join();
        ASSERT_TRUE(read) << length;
        EXPECT_EQ(*read, payload) << length;
    }
}

TEST(HelperFrame, WriteFrameIsReadBack) {
    SocketPair pipe = connectedPair();
    // writeFrame answers with a failure or nothing, so false is success. The frame is small enough
    // for the socket's buffer and needs no thread.
    ASSERT_FALSE(writeFrame(pipe.writer.get(), "{\"message\":\"version\"}"));
    EXPECT_EQ(readFrame(pipe.reader.get(), kRequestLimit).value(), "{\"message\":\"version\"}");
}

struct BrokenCase {
    std::string bytes;
    FrameFailure::Kind kind;
    const char* rule;
};

// Without this, GoogleTest would print the raw bytes of a failing case.
void PrintTo(const BrokenCase& c, std::ostream* out) { *out << c.rule; }

class BrokenFrame : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenFrame, EndsWithTheRightFailure) {
    const BrokenCase& c = GetParam();
    SocketPair pipe = connectedPair();
    std::thread writer = sendAndClose(std::move(pipe.writer), c.bytes);
    const auto read = readFrame(pipe.reader.get(), kRequestLimit);
    writer.join();
    ASSERT_FALSE(read) << c.rule;
    EXPECT_EQ(read.error().kind, c.kind) << c.rule;
}

// In the third case the length says 10 and five bytes follow, which is truncated. 0x00100000 is
// 1,048,576 and still allowed; 0x00100001 is one too many. The literal is split after \x0a because
// the digits would otherwise be read as part of the escape.
INSTANTIATE_TEST_SUITE_P(Cases, BrokenFrame, ::testing::Values(
    BrokenCase{"", FrameFailure::Kind::closed, "closed before the first byte"},
    BrokenCase{std::string("\0\0", 2), FrameFailure::Kind::truncated, "closed inside the length"},
    BrokenCase{std::string("\0\0\0\x0a" "12345", 9), FrameFailure::Kind::truncated, "closed inside the payload"},
    // The length alone decides: the reader neither waits for nor holds the promised megabyte.
    BrokenCase{std::string("\0\x10\0\0" "abc", 7), FrameFailure::Kind::truncated, "a false length at the limit allocates nothing"},
    BrokenCase{std::string("\0\x10\0\x01", 4), FrameFailure::Kind::tooLong, "one byte past the limit"},
    BrokenCase{std::string("\xff\xff\xff\xff", 4), FrameFailure::Kind::tooLong, "the largest length"}));

TEST(HelperFrame, TooLongIsReportedWithoutWaitingForThePayload) {
    SocketPair pipe = connectedPair();
    // The writer stays open: a reader that tried to read the payload would hang here.
    const std::string header("\x00\x10\x00\x01", 4);
    ASSERT_EQ(::send(pipe.writer.get(), header.data(), header.size(), MSG_NOSIGNAL), 4);
    const auto read = readFrame(pipe.reader.get(), kRequestLimit);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind, FrameFailure::Kind::tooLong);
}

} // namespace
} // namespace velmora
