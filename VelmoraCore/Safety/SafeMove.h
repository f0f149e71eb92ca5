// SafeMove.h: the one way the engine moves an item into or out of its quarantine.
//
// safeMove() renames the entry at `from` to `to` only while `from` is still
// the item with the expected identity, and never replaces anything at `to`.
// Both parent folders are opened without following a final link, and the
// kernel must still know them under the texts given (after NFC and
// lower-casing), so a folder swapped for a link anywhere on the way is
// refused. Throws SafetyError: changedSincePlan, destinationExists, or
// system with "otevření složky", "otevření cíle" or "přesun" and the
// system's error text.
#pragma once

#include "Platform/FileIdentity.h"

#include <string>

namespace velmora {

void safeMove(const std::string& from, const std::string& to, const FileIdentity& expecting);

} // namespace velmora
