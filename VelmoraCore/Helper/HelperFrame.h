// HelperFrame.h: how one message travels between the app and the helper.
//
// A frame is a 4-byte big-endian length followed by that many bytes of
// payload (a UTF-8 JSON object). Each connection carries one request frame
// and one reply frame. A reader states how long a frame it accepts, and its
// buffer grows with the bytes that actually arrive (64 KiB at a time), so a
// false length cannot make it allocate.
#pragma once

#include "Platform/UnixSocket.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace velmora {

// The longest request the helper reads.
inline constexpr std::size_t kRequestLimit = 1024 * 1024;
// Replies (the history above all) may be long; the length field is the only bound.
inline constexpr std::size_t kReplyLimit = UINT32_MAX;

struct FrameFailure {
    enum class Kind {
        closed,     // the peer closed before the first byte of the frame
        truncated,  // the peer closed inside the frame
        tooLong,    // the length exceeds the reader's limit; the payload was not read
        io,         // the socket failed; `error` holds the errno
    };
    Kind kind;
    std::error_code error;
};

// The frame for `payload`; a payload longer than the length field can carry gives EMSGSIZE.
[[nodiscard]] std::expected<std::string, std::error_code> encodeFrame(std::string_view payload);
[[nodiscard]] std::error_code writeFrame(int fd, std::string_view payload);
[[nodiscard]] std::expected<std::string, FrameFailure> readFrame(int fd, std::size_t limit);
// The same, bounded as a whole: a peer that trickles its bytes or takes them
// slowly fails with an io failure of ETIMEDOUT once `deadline` has passed.
[[nodiscard]] std::error_code writeFrame(int fd, std::string_view payload, SocketDeadline deadline);
[[nodiscard]] std::expected<std::string, FrameFailure> readFrame(int fd, std::size_t limit, SocketDeadline deadline);

} // namespace velmora
