/*
 * Writes and reads length-prefixed messages on a socket. Writing builds header and payload as one
 * string and sends it whole. Reading collects the four header bytes, checks the length against the
 * caller's limit and then takes the payload chunk by chunk through the same readExactly() loop.
 * The variants with and without a deadline share this path and differ in the socket call used.
 */
#include "Helper/HelperFrame.h"

#include "Platform/UnixSocket.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>

namespace velmora {
namespace {

constexpr std::size_t kHeaderSize = 4;
// The payload buffer grows by at most this much ahead of the bytes received.
constexpr std::size_t kChunk = 64 * 1024;

// Fills buffer[0, size) or reports how the stream ended.
std::expected<void, FrameFailure> readExactly(int fd, char* buffer, std::size_t size, bool atFrameStart,
                                              std::optional<SocketDeadline> deadline) {
    std::size_t done = 0;
    while (done < size) {
        // A receive may deliver fewer bytes than asked for, so the loop continues behind those
        // already stored. The same deadline goes into each call, so progress does not extend it.
        auto received = deadline ? receiveSomeBefore(fd, buffer + done, size - done, *deadline)
                                 : receiveSome(fd, buffer + done, size - done);
        if (!received) return std::unexpected(FrameFailure{FrameFailure::Kind::io, received.error()});
        if (*received == 0) {
            // An end before the first header byte is a closed connection. After two of the four
            // header bytes, or anywhere in an announced payload, it is a truncated frame.
            const bool nothingYet = atFrameStart && done == 0;
            return std::unexpected(FrameFailure{nothingYet ? FrameFailure::Kind::closed : FrameFailure::Kind::truncated, {}});
        }
        done += *received;
    }
    return {};
}

std::expected<std::string, FrameFailure> readFrameWithin(int fd, std::size_t limit,
                                                         std::optional<SocketDeadline> deadline) {
    std::array<char, kHeaderSize> header{};
    if (auto read = readExactly(fd, header.data(), header.size(), true, deadline); !read)
        return std::unexpected(read.error());
    std::uint32_t length = 0;
    // The cast keeps bytes from 0x80 up from being sign-extended into the higher bits. Bytes 00 00
    // 01 2C give 1 * 256 + 44 = 300.
    for (char byte : header) length = (length << 8) | static_cast<unsigned char>(byte);
    if (length > limit) return std::unexpected(FrameFailure{FrameFailure::Kind::tooLong, {}});

    std::string payload;
    // A length of 0 skips the loop and yields an empty payload.
    while (payload.size() < length) {
        const std::size_t start = payload.size();
        // For a length of 150000 the buffer grows to 65536, 131072 and then 150000, each step only
        // after the previous chunk has fully arrived.
        payload.resize(start + std::min<std::size_t>(kChunk, length - start));
        if (auto read = readExactly(fd, payload.data() + start, payload.size() - start, false, deadline); !read)
            return std::unexpected(read.error());
    }
    return payload;
}

} // namespace

std::expected<std::string, std::error_code> encodeFrame(std::string_view payload) {
    // Checked before the cast below, which would otherwise drop the high bits and announce a
    // shorter payload.
    if (payload.size() > UINT32_MAX) return std::unexpected(std::error_code(EMSGSIZE, std::system_category()));
    const auto length = static_cast<std::uint32_t>(payload.size());
    std::string frame;
    frame.reserve(kHeaderSize + payload.size());
    // Highest byte first, matching the reader: 300 is written as 00 00 01 2C.
    for (int shift = 24; shift >= 0; shift -= 8) frame.push_back(static_cast<char>((length >> shift) & 0xFFu));
    frame.append(payload);
    return frame;
}

std::error_code writeFrame(int fd, std::string_view payload) {
    auto frame = encodeFrame(payload);
    if (!frame) return frame.error();
    return sendAll(fd, *frame);
}

std::error_code writeFrame(int fd, std::string_view payload, SocketDeadline deadline) {
    auto frame = encodeFrame(payload);
    if (!frame) return frame.error();
    return sendAllBefore(fd, *frame, deadline);
}

std::expected<std::string, FrameFailure> readFrame(int fd, std::size_t limit) {
    return readFrameWithin(fd, limit, std::nullopt);
}

std::expected<std::string, FrameFailure> readFrame(int fd, std::size_t limit, SocketDeadline deadline) {
    return readFrameWithin(fd, limit, deadline);
}

} // namespace velmora
