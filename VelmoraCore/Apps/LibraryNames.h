// LibraryNames.h: how entries of a Library folder are named after applications.
//
// entryBaseName() turns a Library entry's file name into the text it is
// matched by: NFC, lower-cased, without one of the suffixes preference,
// saved-state and cookie files carry; vendorPrefix() names the vendor of an
// identifier. Pure functions of their text.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

// "com.Example.App.plist" gives "com.example.app"; "foo.plist.savedState"
// gives "foo.plist": at most one suffix goes, ".plist", ".savedstate" or
// ".binarycookies", tested in that order.
[[nodiscard]] std::string entryBaseName(std::string_view name);

// The first two dot-separated parts, empty parts dropped: "com.example.app"
// gives "com.example", "..org.x" gives "org.x", "solo" stays "solo".
[[nodiscard]] std::string vendorPrefix(std::string_view identifier);

} // namespace velmora
