// LibraryNames.h: how entries of a Library folder are named after applications.
//
// entryBaseName() turns a Library entry's file name into the text it is
// matched by: NFC, lower-cased, without one of the suffixes preference,
// saved-state and cookie files carry. Pure functions of their text.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

// "com.Example.App.plist" gives "com.example.app"; "foo.plist.savedState"
// gives "foo.plist": at most one suffix goes, ".plist", ".savedstate" or
// ".binarycookies", tested in that order.
[[nodiscard]] std::string entryBaseName(std::string_view name);

} // namespace velmora
