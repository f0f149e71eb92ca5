// JunkHome.h: a sandbox home whose junk the shipped rules find as N
// separate findings, for the benchmarks of the junk scan.
//
// The entries lie in four folders that rules take whole (Xcode's derived
// data and device support, the simulators' caches, npm's cache), spread
// over them in turn; every tenth is a folder of three small files, the rest
// are single files. Sizes repeat every 97 entries, so many findings are of
// equal size, as caches of one program often are.
#pragma once

#include "Safety/Fixture.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace velmora::bench {

inline void writeSmallFile(const std::string& path, std::size_t bytes) {
    const std::string content(bytes, 'j');
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) std::abort();
    ::close(fd);
}

// Plants `count` entries; answers their paths, the findings a scan must give.
inline std::vector<std::string> plantJunk(const Fixture& fixture, int count) {
    static constexpr std::array<const char*, 4> kFolders{"Library/Developer/Xcode/DerivedData",
                                                         "Library/Developer/Xcode/iOS DeviceSupport",
                                                         "Library/Developer/CoreSimulator/Caches", ".npm/_cacache"};
    for (const char* folder : kFolders) std::filesystem::create_directories(fixture.path(folder));
    std::vector<std::string> planted;
    planted.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::string folder = fixture.path(kFolders[static_cast<std::size_t>(i) % kFolders.size()]);
        const std::size_t bytes = 1 + static_cast<std::size_t>(i % 97) * 37;
        if (i % 10 == 0) {
            const std::string entry = fmt::format("{}/Projekt-{}", folder, i);
            std::filesystem::create_directory(entry);
            for (int f = 0; f < 3; ++f) writeSmallFile(fmt::format("{}/část-{}.o", entry, f), bytes);
            planted.push_back(entry);
        } else {
            planted.push_back(fmt::format("{}/záznam-{}.cache", folder, i));
            writeSmallFile(planted.back(), bytes);
        }
    }
    return planted;
}

} // namespace velmora::bench
