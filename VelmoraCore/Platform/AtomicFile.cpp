/*
 * Writes the bytes to a hidden sibling of the target, syncs and closes it, renames it over the
 * target, then syncs the folder. The order matters: renaming before the sync could leave the
 * target's name on incomplete data after a crash.
 */
#include "Platform/AtomicFile.h"

#include "Platform/DescriptorTransfer.h"
#include "Platform/DurableStep.h"
#include "Platform/UniqueFd.h"
#include "Platform/Uuid.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace velmora {
namespace {

// The default reads errno at the call; writeAll() hands its error back as a value, so that caller
// passes it explicitly.
[[noreturn]] void fail(const std::string& what, const std::string& path, int error = errno) {
    throw std::system_error(error, std::generic_category(), what + " " + path);
}

} // namespace

void writeFileAtomically(const std::string& path, std::string_view bytes, mode_t mode, ModeRule rule) {
    const std::filesystem::path target(path);
    std::string folder = target.parent_path().string();
    // A bare name such as "a.json" has no parent part, and the folder sync below needs something
    // to open.
    if (folder.empty()) folder = ".";
    // A random name, created exclusively: never a file someone placed for us.
    const std::string temporary = (target.parent_path() / ("." + target.filename().string() + "." +
                                                           Uuid::random().text() + ".tmp"))
                                      .string();
    UniqueFd fd{::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode)};
    if (!fd) fail("Vytvoření", temporary);
    try {
        // open() applied the umask: 0666 under umask 022 became 0644. fchmod() ignores the umask
        // and restores the exact mode.
        if (rule == ModeRule::exact && ::fchmod(fd.get(), mode) != 0) fail("Nastavení práv", temporary);
        if (const std::error_code error = writeAll(fd.get(), bytes)) fail("Zápis", temporary, error.value());
        if (::fsync(fd.get()) != 0) fail("Uložení na disk", temporary);
        // release() gives up the descriptor first, so the handler's reset() does not close the
        // same number again if close() fails.
        if (::close(fd.release()) != 0) fail("Zavření", temporary);
        if (::rename(temporary.c_str(), path.c_str()) != 0) fail("Nahrazení", path);
    } catch (...) {
        fd.reset();
        ::unlink(temporary.c_str());
        throw;
    }
    // The rename is durable only once the folder holding the new entry is synced.
    const UniqueFd directory{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    // A failure here throws although the target already holds the new bytes, so an exception does
    // not prove that the old file is still in place.
    if (!directory || ::fsync(directory.get()) != 0) fail("Uložení složky na disk", folder);
    durableStepTaken();
}

} // namespace velmora
