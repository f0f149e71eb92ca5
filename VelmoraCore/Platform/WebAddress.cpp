#include "Platform/WebAddress.h"

#include <curl/curl.h>

#include <memory>
#include <string>

namespace velmora {
namespace {

struct UrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TextFree {
    void operator()(char* text) const { curl_free(text); }
};

} // namespace

bool isHttpsAddress(std::string_view text) {
    // libcurl lower-cases the scheme and tolerates "https:/host" and
    // "https:///path"; the text as written must carry both the exact scheme
    // and an authority that begins with a host.
    constexpr std::string_view kScheme = "https://";
    if (!text.starts_with(kScheme)) return false;
    const std::string_view authority = text.substr(kScheme.size(), text.find_first_of("/?#", kScheme.size()) - kScheme.size());
    const std::size_t at = authority.rfind('@');
    const std::string_view hostAndPort = at == std::string_view::npos ? authority : authority.substr(at + 1);
    if (hostAndPort.empty() || hostAndPort.front() == ':') return false;
    const std::unique_ptr<CURLU, UrlFree> url(curl_url());
    if (!url) return false;
    if (text.find('\0') != std::string_view::npos) return false;
    const std::string owned(text);
    if (curl_url_set(url.get(), CURLUPART_URL, owned.c_str(), 0) != CURLUE_OK) return false;
    char* host = nullptr;
    if (curl_url_get(url.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK) return false;
    const std::unique_ptr<char, TextFree> owner(host);
    return host != nullptr && host[0] != '\0';
}

} // namespace velmora
