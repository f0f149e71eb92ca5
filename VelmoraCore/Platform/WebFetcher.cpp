#include "Platform/WebFetcher.h"

#include "Platform/WebAddress.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace velmora {
namespace {

struct EasyFree {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

struct Body {
    std::string bytes;
    std::size_t maxBytes = 0;
};

// libcurl's own size limit only stops a body whose length is announced; a
// chunked or unannounced one is stopped here, as soon as it passes the cap.
std::size_t receive(char* data, std::size_t size, std::size_t count, void* user) {
    auto* body = static_cast<Body*>(user);
    const std::size_t length = size * count;
    if (length > body->maxBytes - body->bytes.size()) return 0; // aborts the transfer
    body->bytes.append(data, length);
    return length;
}

void initialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

template <typename Value>
bool set(CURL* handle, CURLoption option, Value value) {
    return curl_easy_setopt(handle, option, value) == CURLE_OK;
}

// Redirects the platform's sessions would follow; libcurl follows without limit unless told.
constexpr long kMaxRedirects = 16;

} // namespace

std::optional<std::string> fetchWeb(const std::string& url, const WebFetchSettings& settings) {
    if (!isHttpsAddress(url)) return std::nullopt;
    initialiseOnce();
    const std::unique_ptr<CURL, EasyFree> handle(curl_easy_init());
    if (!handle) return std::nullopt;
    CURL* curl = handle.get();

    Body body;
    body.maxBytes = settings.maxBytes;
    // libcurl keeps cookies only when told to and has no cache; a handle of
    // our own per call keeps no connection or TLS session for the next one.
    const bool configured =
        set(curl, CURLOPT_URL, url.c_str()) && set(curl, CURLOPT_PROTOCOLS_STR, "https") &&
        set(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https") && set(curl, CURLOPT_FOLLOWLOCATION, 1L) &&
        set(curl, CURLOPT_MAXREDIRS, kMaxRedirects) && set(curl, CURLOPT_USERAGENT, kUserAgent) &&
        set(curl, CURLOPT_NOSIGNAL, 1L) && set(curl, CURLOPT_SSL_VERIFYPEER, 1L) &&
        set(curl, CURLOPT_SSL_VERIFYHOST, 2L) &&
        set(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(settings.connectLimit.count())) &&
        // Less than one byte a second for the idle limit is a stalled transfer.
        set(curl, CURLOPT_LOW_SPEED_LIMIT, 1L) &&
        set(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(settings.idleLimit.count())) &&
        set(curl, CURLOPT_TIMEOUT, static_cast<long>(settings.totalLimit.count())) &&
        set(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings.maxBytes)) &&
        set(curl, CURLOPT_WRITEFUNCTION, &receive) && set(curl, CURLOPT_WRITEDATA, &body) &&
        (settings.caFile.empty() || set(curl, CURLOPT_CAINFO, settings.caFile.c_str()));
    if (!configured) return std::nullopt;

    if (curl_easy_perform(curl) != CURLE_OK) return std::nullopt;

    long status = 0;
    if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200) return std::nullopt;
    // Redirects are limited to https already; the final address is checked all the same.
    const char* finalUrl = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &finalUrl) != CURLE_OK || finalUrl == nullptr ||
        !isHttpsAddress(finalUrl)) {
        return std::nullopt;
    }
    return std::move(body.bytes);
}

const Fetcher webFetcher = [](const std::string& url) { return fetchWeb(url, WebFetchSettings{}); };

} // namespace velmora
