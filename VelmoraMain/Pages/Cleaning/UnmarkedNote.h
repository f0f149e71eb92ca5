// UnmarkedNote.h: what the cleaning and smart-scan pages say about junk on
// a disk that keeps no mark of its entries (Finding::unmarked).
//
// Such findings stay where they are and count nowhere; the note names their
// disks once, by mount point, so the page that shows nothing to free says
// why. Empty when no finding is unmarked.
#pragma once

#include "Scanners/Finding.h"

#include <QString>

#include <vector>

namespace velmora {

[[nodiscard]] QString unmarkedNote(const std::vector<Finding>& findings);

} // namespace velmora
