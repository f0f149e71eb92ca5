/*
 * Opens the Trash folder, making it if needed, and builds the successive names to try for an item
 * entering it. Names are computed from text alone; finding out whether one is free is left to the
 * caller.
 */
#include "Platform/UserTrash.h"

#include "Support/PathText.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace velmora {
namespace {

std::error_code trashError() { return {errno, std::generic_category()}; }

// At most `bytes` bytes of `text`, never ending inside a UTF-8 sequence.
std::string leadingBytes(const std::string& text, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    // text[end] is the first byte dropped; while it continues a character, the cut moves back to
    // that character's start.
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

} // namespace

std::expected<UniqueFd, std::error_code> openTrashFolder(const std::string& trashFolder) {
    // An existing entry is fine here; the open below decides whether it is a real folder.
    if (::mkdir(trashFolder.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(trashError());
    UniqueFd trash{::open(trashFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    if (!trash) return std::unexpected(trashError());
    return trash;
}

std::string trashCandidateName(const std::string& name, int n) {
    if (n <= 1) return name;
    const std::string number = " " + std::to_string(n);
    const std::string extension = pathExtension(name);
    // With extension "pdf" and n = 2 the suffix is " 2.pdf", so "report.pdf" becomes "report
    // 2.pdf".
    const std::string suffix = extension.empty() ? number : number + "." + extension;
    if (suffix.size() < kMaxNameLength) {
        const std::string base = name.substr(0, name.size() - (extension.empty() ? 0 : extension.size() + 1));
        const std::string kept = leadingBytes(base, kMaxNameLength - suffix.size());
        if (!kept.empty()) return kept + suffix;
    }
    // An extension too long to keep goes; the number must stay.
    return leadingBytes(name, kMaxNameLength - number.size()) + number;
}

} // namespace velmora
