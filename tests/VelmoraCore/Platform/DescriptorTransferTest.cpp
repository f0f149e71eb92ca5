/*
 * Checks writing a whole text to a descriptor and reading one back up to a limit. Pipes carry the
 * texts for the reading tests, where closing the write end is what tells the reader that the text
 * is complete. A socket pair serves the case of a peer that has gone.
 */
#include "Platform/DescriptorTransfer.h"

#include "Platform/UniqueFd.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace velmora {
namespace {

struct Pipe {
    UniqueFd read;
    UniqueFd write;
};

Pipe makePipe() {
    int fds[2] = {-1, -1};
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    return {UniqueFd{fds[0]}, UniqueFd{fds[1]}};
}

TEST(DescriptorTransfer, MovesATextLargerThanThePipeWhole) {
    Pipe pipe = makePipe();
    // 1 << 20 is 1,048,576 bytes, more than the 64 KiB a Linux pipe holds by default. The writer
    // therefore blocks until someone reads, which is why it needs a thread of its own.
    std::string text(1 << 20, '\0');
    // The pattern repeats every 251 bytes, which no power of two is a multiple of, so a lost or
    // swapped block of such a size shows up.
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i * 7 % 251);
    std::error_code written;
    std::thread writer([&] {
        written = writeAll(pipe.write.get(), text);
        // Without this close the reader would wait for more and never reach the end.
        pipe.write.reset();
    });
    const auto read = readToEnd(pipe.read.get(), text.size());
    // The join comes before the look at the writer's error, which the other thread sets.
    writer.join();
    EXPECT_FALSE(written);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, text);
}

// Writes everything before reading on the same thread, so the text must fit into the pipe's buffer
// or the write would block for good.
std::expected<std::string, std::error_code> readBack(std::string_view text, std::size_t limit) {
    Pipe pipe = makePipe();
    EXPECT_FALSE(writeAll(pipe.write.get(), text));
    pipe.write.reset();
    return readToEnd(pipe.read.get(), limit);
}

TEST(DescriptorTransfer, ReadTakesTheLimitButNotOneByteMore) {
    EXPECT_EQ(readBack("12345", 5), "12345");
    const auto tooLong = readBack("12345", 4);
    ASSERT_FALSE(tooLong.has_value());
    EXPECT_EQ(tooLong.error(), std::errc::file_too_large);
}

TEST(DescriptorTransfer, SendToAPeerThatLeftAnswersBrokenPipeWithoutASignal) {
    int fds[2] = {-1, -1};
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    UniqueFd mine{fds[0]};
    UniqueFd(fds[1]).reset();
    // Without MSG_NOSIGNAL this would end the test program with SIGPIPE.
    EXPECT_EQ(writeAll(mine.get(), "hello", WriteCall::sendWithoutSignal), std::errc::broken_pipe);
}

} // namespace
} // namespace velmora
