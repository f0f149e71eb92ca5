/*
 * Builds a throw-away home under the temporary folder and hands out guards and engines set to work
 * on its paths. The constructor fixes the three root paths first, because path(), write() and
 * pathGuard() derive theirs from them, then checks the place, and only then fills it. cleanUp()
 * serves both a constructor that fails halfway and the destructor.
 */
#include "Safety/Fixture.h"

#include "Platform/DescriptorTransfer.h"
#include "Platform/KernelPath.h"
#include "Platform/UniqueFd.h"
#include "Platform/Uuid.h"
#include "Safety/FolderTrash.h"
#include "Safety/SafetyError.h"
#include "Support/PathText.h"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace velmora {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrefix = "Velmora-test-";

struct Sample {
    const char* path;
    std::string text;
};

const std::vector<Sample>& samples() {
    static const std::vector<Sample> list{
        {"Library/Caches/com.example.app/data.bin", std::string(50'000, 'x')},
        {"Library/Caches/com.example.app/sub/more.bin", "more"},
        {"Library/Logs/Example/app.log", "log"},
        {"Downloads/film.crdownload", "neúplné"},
        {"Downloads/instalace.dmg", "dmg"},
        {"Documents/smlouva.pdf", "důležité"},
    };
    return list;
}

} // namespace

Fixture::Fixture() {
    const fs::path built = fs::temp_directory_path() / (std::string(kPrefix) + Uuid::random().text());
    fs::create_directories(built);
    const UniqueFd fd{::open(built.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    // The kernel's path for the open folder replaces the one built, which may run through a
    // symbolic link; the built one stays when the folder cannot be opened or its path found.
    m_root = (fd ? realPath(fd.get()) : std::nullopt).value_or(built.string());
    m_home = m_root + "/home";
    m_applications = m_root + "/Applications";
    // An object whose constructor throws never gets its destructor run, so the half-built folder
    // is removed here before the error goes on.
    try {
        refuseProtectedPlace();
        build();
    } catch (...) {
        cleanUp();
        throw;
    }
}

Fixture::~Fixture() { cleanUp(); }

void Fixture::refuseProtectedPlace() const {
    // Under a protected place (TMPDIR=/dev/shm lies in /dev) the sandbox's own
    // guard would refuse every sample, and each check of the engine would fail
    // for a reason nobody sees. Say so once, before anything is built.
    const auto refusal = pathGuard().protectionRefusal(path("Downloads/instalace.dmg"), false);
    if (!refusal) return;
    throw SafetyError::system(
        fmt::format("Dočasná složka „{}“ leží v chráněném místě ({}), testovací složku v ní nejde použít.",
                    parentPath(m_root), refusal->explanation()));
}

void Fixture::build() {
    for (const std::string& zone : PathGuard::zoneNames()) fs::create_directories(path(zone));
    // A name ending in .json or .plist stands for a file, so no folder is made under it.
    for (const std::string& place : PathGuard::protectedHome())
        if (!place.ends_with(".json") && !place.ends_with(".plist")) fs::create_directories(path(place));
    fs::create_directories(m_applications);
    for (const Sample& sample : samples()) write(sample.path, sample.text);
}

std::string Fixture::write(const std::string& relative, std::string_view text) {
    const std::string full = path(relative);
    fs::create_directories(parentPath(full));
    const UniqueFd fd{::open(full.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
    if (!fd) throw std::system_error(errno, std::generic_category(), "Zápis " + full);
    if (const std::error_code error = writeAll(fd.get(), text))
        throw std::system_error(error.value(), std::generic_category(), "Zápis " + full);
    return full;
}

PathGuard Fixture::pathGuard(std::vector<std::string> exclusions) const {
    return PathGuard(m_home, m_applications, std::move(exclusions));
}

std::unique_ptr<SafetyCore> Fixture::core(Mode mode, std::vector<std::string> exclusions,
                                          std::shared_ptr<const Trashing> trasher, Clock now) const {
    // The default trasher moves items into the very folder that the engine is given as its Trash.
    if (!trasher) trasher = std::make_shared<FolderTrash>(trash());
    return std::make_unique<SafetyCore>(pathGuard(std::move(exclusions)), mode, dataDir(), std::move(trasher), trash(),
                                        std::move(now));
}

void Fixture::cleanUp() noexcept {
    // The name is checked again because the next step deletes recursively whatever m_root names. A
    // failed removal only fills the ignored code.
    if (!lastPathComponent(m_root).starts_with(kPrefix)) return;
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
}

} // namespace velmora
