// ListeningSocket.h: whether a Unix socket at a path takes connections yet.
//
// A socket's file is there from bind() on, but it takes connections only
// once listen() is done: tests that start a server wait for this, not for
// the file. Found without connecting, which would start an on-demand helper.
#pragma once

#include <string>

namespace velmora::test {

[[nodiscard]] bool isListening(const std::string& socketPath);

} // namespace velmora::test
