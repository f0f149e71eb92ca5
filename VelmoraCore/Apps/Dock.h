// Dock.h: taking the tiles of an uninstalled application out of the Dock.
//
// remove() acts only when the application's bundle is really gone. It drops
// from "persistent-apps" and then "recent-apps" every tile that points at
// the bundle's path (compared after standardising, NFC and lower-casing),
// and every tile of the same bundle identifier whose file is missing or lies
// in a Trash folder; a tile of the same identifier that points at another
// copy still in place stays. Tiles are kept or dropped whole and keep their
// order. The store is written once, with only the lists that changed, and
// only when a tile was dropped; when that write fails no tile has gone, and
// the answer is 0. Never throws.
#pragma once

#include "Apps/DockStore.h"

#include <functional>
#include <string>

namespace velmora {

struct Dock {
    Dock() = delete;

    // Whether an item is at the path; by default a no-follow status call finds one.
    using Exists = std::function<bool(const std::string& path)>;

    // The number of tiles removed; 0 when the application is still at `app`
    // (the store is then not even read), nothing matched or the store could
    // not be written.
    static int remove(const std::string& app, const std::string& bundleId, DockStore& from, const Exists& exists = {});
};

} // namespace velmora
