// DescriptorTransfer.h: moving whole texts through a blocking descriptor.
//
// writeAll() retries short writes and interruptions until every byte is out;
// readToEnd() reads until end of file. Both answer the errno of the call
// that failed, never throw, and leave the descriptor open: its owner
// decides what a failure means (the journal throws, a socket drops the peer).
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <system_error>

namespace velmora {

enum class WriteCall {
    write,
    // send() with MSG_NOSIGNAL: a peer that left answers EPIPE instead of
    // killing the process with SIGPIPE.
    sendWithoutSignal,
};

// Empty when all of `bytes` were written.
[[nodiscard]] std::error_code writeAll(int fd, std::string_view bytes, WriteCall call = WriteCall::write);

// Everything up to end of file; errc::file_too_large once more than `limit` bytes came.
[[nodiscard]] std::expected<std::string, std::error_code> readToEnd(int fd, std::size_t limit);

} // namespace velmora
