// SidebarBadge.h: the live figure beside a page in the sidebar.
//
// Answers nothing when the page shows no badge:
//   overview    after a scan: the order score
//   clean       after a scan with findings: the reclaimable bytes
//   apps        installed applications, when any
//   updates     updates available, when any (unknown and current ones do not count)
//   orphans     leftover bytes, when there are leftovers; "!" while an
//               application without identifier holds them back, as the page says
//   duplicates  the report's extra bytes, when it has a group
//   storage     with a map: the totals of the storage roots (a missing root adds 0)
//   startup     every login and background item, when any
//   exclusions  never-delete entries, when any; "!" while the list's file is
//               damaged, as the page says
// Counts are plain decimal digits without grouping; sizes go through byteText().
#pragma once

#include "Model/Section.h"

#include <QString>

#include <optional>

namespace velmora {

class Model;

[[nodiscard]] std::optional<QString> sidebarBadge(const Model& model, Section section);

} // namespace velmora
