#include "Support/ErrorPhrase.h"

#include "Support/Localization.h"

#include <cerrno>
#include <string_view>

namespace velmora {
namespace {

// Several numbers a user cannot tell apart share one phrase.
std::string_view czechPhrase(int errorNumber) {
    switch (errorNumber) {
    case EPERM: return "není dovoleno";
    case EACCES: return "přístup odepřen";
    case ENOSPC: return "na disku není místo";
    case EDQUOT: return "vyčerpaná kvóta na disku";
    case EROFS: return "disk je jen pro čtení";
    case EBUSY:
    case ETXTBSY: return "právě se používá";
    // A component of the path went missing or stopped being a folder.
    case ENOENT:
    case ENOTDIR: return "položka už neexistuje";
    case EXDEV: return "cíl je na jiném disku";
    case ENOTEMPTY: return "složka není prázdná";
    case EEXIST: return "položka s tím názvem už existuje";
    case EISDIR: return "je to složka";
    case EIO: return "chyba čtení nebo zápisu na disku";
    case ENAMETOOLONG: return "název nebo cesta je moc dlouhá";
    // Every path is opened without following links, so a link on the way is what this means.
    case ELOOP: return "v cestě je symbolický odkaz";
    case EMLINK: return "příliš mnoho odkazů";
    case EFBIG: return "soubor je moc velký";
    case EMFILE:
    case ENFILE: return "příliš mnoho otevřených souborů";
    case ENOMEM: return "nedostatek paměti";
    case EOPNOTSUPP: return "disk tuto operaci nepodporuje";
    case ETIMEDOUT: return "vypršel čas na odpověď";
    case ECONNREFUSED: return "spojení bylo odmítnuto";
    case ECONNRESET:
    case EPIPE: return "spojení se přerušilo";
    default: return {};
    }
}

} // namespace

std::string errorPhrase(int errorNumber) {
    const std::string_view czech = czechPhrase(errorNumber);
    // The category's text, unlike strerror's, is made safely while other threads ask too.
    return czech.empty() ? std::generic_category().message(errorNumber) : localized(czech);
}

std::string deletionPhrase(int errorNumber) {
    return errorNumber == EXDEV ? localized("uvnitř je připojený jiný disk") : errorPhrase(errorNumber);
}

std::string errorPhrase(const std::error_code& error) {
    if (error.category() == std::generic_category() || error.category() == std::system_category())
        return errorPhrase(error.value());
    return error.message();
}

} // namespace velmora
