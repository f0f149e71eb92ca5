// LibraryFolders.h: the folders of the user's Library searched for an application's files.
//
// The order is the order of the search. A data folder holds the user's own
// documents and settings of an application, so what matches there is never
// certain. An entry that matches only by the application's name is offered
// only where `nameMatch` allows it; LaunchAgents is never searched for
// leftovers. Shared by the related-files and leftovers searches of AppCatalog.
#pragma once

#include <array>
#include <string_view>

namespace velmora {

struct LibraryFolder {
    std::string_view path; // relative to the home folder
    bool dataFolder;
    bool nameMatch;
    bool leftovers;
};

inline constexpr std::array<LibraryFolder, 10> kLibraryFolders{{
    {"Library/Caches", false, true, true},
    {"Library/Preferences", false, false, true},
    {"Library/Application Support", true, true, true},
    {"Library/Containers", true, false, true},
    {"Library/Saved Application State", false, false, true},
    {"Library/HTTPStorages", false, false, true},
    {"Library/WebKit", false, false, true},
    {"Library/Application Scripts", false, false, true},
    {"Library/Logs", false, true, true},
    {"Library/LaunchAgents", false, false, false},
}};

} // namespace velmora
