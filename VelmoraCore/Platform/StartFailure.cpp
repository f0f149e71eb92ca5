/*
 * Picks a sentence by errno, translates it through localized() and only then inserts the program
 * name, so a translation must keep the {} places; fmt::runtime is needed because the translated
 * format is unknown at compile time.
 */
#include "Platform/StartFailure.h"

#include "Support/ErrorPhrase.h"
#include "Support/Localization.h"

#include <fmt/format.h>

#include <cerrno>

namespace velmora {

std::string startFailureText(const std::string& program, int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR: return fmt::format(fmt::runtime(localized("Program {} tu není.")), program);
    case EACCES:
    case EPERM: return fmt::format(fmt::runtime(localized("Program {} nejde spustit: chybí oprávnění.")), program);
    case ENOEXEC: return fmt::format(fmt::runtime(localized("Soubor {} není spustitelný program.")), program);
    default:
        return fmt::format(fmt::runtime(localized("Program {} nejde spustit: {}.")), program, errorPhrase(error));
    }
}

} // namespace velmora
