// HomeRelative.h: a path as the pages show it, with the home folder as "~".
//
// Only a leading home folder is replaced, and only at a component boundary:
// with the home "/home/al", "/home/al/x" reads "~/x" and "/home/al" reads
// "~", while "/home/alice/x" and "/srv/home/al" stay as they are. The text
// is otherwise unchanged; the full path belongs in the row's tooltip.
#pragma once

#include <QString>

#include <string>

namespace velmora {

[[nodiscard]] QString homeRelative(const std::string& path, const std::string& home);

} // namespace velmora
