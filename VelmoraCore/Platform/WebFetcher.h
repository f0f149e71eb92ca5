// WebFetcher.h: the one place where the system's own code makes a web request.
//
// A Fetcher takes an address and answers the body of a successful response,
// or nothing, for any reason: an address that is not https (no request is
// made), a redirect to anything but https (not followed), a transport
// error or time-out, a status other than exactly 200, or a body larger than
// the cap, which ends the transfer as soon as it is exceeded. Each call uses
// its own connection and keeps nothing afterwards: no cookies, no cache, no
// reused connection. The only header the system adds is its user agent.
// Calls block the calling thread and may run on any number of threads at
// once. What is fetched is handed on as data and never run.
//
// Code that fetches takes a Fetcher so tests can answer for the web;
// webFetcher is the real one.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace velmora {

// The response body's bytes, held in a std::string.
using Fetcher = std::function<std::optional<std::string>(const std::string& url)>;

struct WebFetchSettings {
    // Establishing the connection, and any stretch without received data.
    std::chrono::seconds connectLimit{20};
    std::chrono::seconds idleLimit{20};
    // The whole transfer, redirects included.
    std::chrono::seconds totalLimit{40};
    std::size_t maxBytes = 5'000'000;
    // A file of trusted certificates in place of the default bundle; tests only.
    std::string caFile;
};

inline constexpr const char* kUserAgent = "UpdateCheck/1";

// One fetch with explicit settings; webFetcher is this with the defaults.
[[nodiscard]] std::optional<std::string> fetchWeb(const std::string& url, const WebFetchSettings& settings);

extern const Fetcher webFetcher;

} // namespace velmora
