#include "Support/Error.h"

#include "Support/CaseCoding.h"
#include "Support/ErrorPhrase.h"
#include "Support/Localization.h"

#include <filesystem>
#include <system_error>

namespace velmora {
namespace {

// The library writes "what: reason" in English; the reason becomes our phrase.
std::string inOurWords(const std::system_error& error) {
    const std::string text = error.what();
    const std::string reason = error.code().message();
    if (text == reason) return errorPhrase(error.code());
    if (text.size() > reason.size() + 2 && text.ends_with(": " + reason))
        return text.substr(0, text.size() - reason.size()) + errorPhrase(error.code());
    return text;
}

} // namespace

std::string userDescription(const std::exception& error) {
    if (const auto* ours = dynamic_cast<const Error*>(&error)) return ours->explanation();
    // The decoder's words name keys and types for the journals; a user needs only to know the file is damaged.
    if (dynamic_cast<const DecodingError*>(&error)) return localized("Data nelze načíst, protože nemají správný formát.");
    // The file system library's own words around the path are English too; the path and the reason say enough.
    if (const auto* files = dynamic_cast<const std::filesystem::filesystem_error*>(&error)) {
        const std::string path = files->path1().string();
        return path.empty() ? errorPhrase(files->code()) : path + ": " + errorPhrase(files->code());
    }
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) return inOurWords(*system);
    return error.what();
}

std::string userDescription(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& thrown) {
        return userDescription(thrown);
    } catch (...) {
        return "?";
    }
}

} // namespace velmora
