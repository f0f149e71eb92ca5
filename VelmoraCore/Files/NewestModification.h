// NewestModification.h: when anything in an item last changed.
//
// newestModification() answers the latest modification date of the item
// itself and of everything below it, read without following links. The walk
// opens each folder relative to its parent and never enters another device
// or a mount below the item. Entries whose date cannot be read add nothing;
// when no date at all can be read the answer is nothing. It never throws.
#pragma once

#include "Platform/Clock.h"

#include <optional>
#include <string>

namespace velmora {

[[nodiscard]] std::optional<Date> newestModification(const std::string& path);

} // namespace velmora
