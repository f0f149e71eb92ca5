// NewestModification.h: when anything in an item last changed.
//
// newestModification() answers the latest modification date of the item
// itself and of everything below it, read without following links, through
// the one tree walk (TreeWalk): any depth, never into another device or a
// mount below the item. When anything below the item cannot be opened,
// listed or examined, the answer is nothing, as it is for an item that
// cannot be examined at all: a recent change may hide in what was not read,
// so an unknown age is never taken for an old one. It never throws.
#pragma once

#include "Platform/Clock.h"

#include <optional>
#include <string>

namespace velmora {

[[nodiscard]] std::optional<Date> newestModification(const std::string& path);

} // namespace velmora
