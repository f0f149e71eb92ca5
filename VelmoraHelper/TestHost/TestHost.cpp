// VelmoraHelperTestHost: the helper built from the same code, for tests.
//
//   VelmoraHelperTestHost STORE_ROOT ALLOWED_CLIENT GROUP IDLE_MS TICK_MS REQUEST_MS
//
// It starts exactly as the helper does (HelperMain.h), on the socket its
// launcher hands over as descriptor 3, but keeps its store below STORE_ROOT,
// admits root and the members of GROUP (a name or a number) running the
// client program ALLOWED_CLIENT, and uses the given idle limit, tick and
// request deadline. Status 64: wrong arguments.
#include "HelperMain.h"

#include <charconv>
#include <cstdio>
#include <string_view>

namespace {

bool parseMilliseconds(std::string_view text, std::chrono::milliseconds& value) {
    long long count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (error != std::errc{} || end != text.data() + text.size() || count <= 0) return false;
    value = std::chrono::milliseconds(count);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    velmora::HelperSettings settings;
    if (argc != 7 || !std::string_view(argv[1]).starts_with('/') || !std::string_view(argv[2]).starts_with('/') ||
        std::string_view(argv[3]).empty() || !parseMilliseconds(argv[4], settings.idleLimit) ||
        !parseMilliseconds(argv[5], settings.tick) || !parseMilliseconds(argv[6], settings.requestDeadline)) {
        std::fputs("usage: VelmoraHelperTestHost STORE_ROOT ALLOWED_CLIENT GROUP IDLE_MS TICK_MS REQUEST_MS\n", stderr);
        return 64;
    }
    settings.storeRoot = argv[1];
    settings.allowedClient = argv[2];
    settings.helperGroup = argv[3];
    return velmora::runHelper(settings);
}
