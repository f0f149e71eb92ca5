// DockStore.h: the Dock's lists of tiles, behind an interface the cleanup can be tested on.
//
// A tile is a dictionary exactly as the Dock keeps it; the cleanup only
// reads it and keeps or drops it whole. tiles() answers the list stored
// under a key of the Dock's preferences ("persistent-apps", "recent-apps"),
// empty when there is none or it has another shape. save() writes every
// list it is given under its key and makes the Dock show the change; it
// answers false when nothing was written, and then nothing has changed.
#pragma once

#include "Platform/PropertyList.h"

#include <map>
#include <string>
#include <vector>

namespace velmora {

using DockTile = PlistDictionary;
using DockTiles = std::vector<DockTile>;

class DockStore {
public:
    virtual ~DockStore() = default;

    [[nodiscard]] virtual DockTiles tiles(const std::string& key) = 0;
    [[nodiscard]] virtual bool save(const std::map<std::string, DockTiles>& lists) = 0;

protected:
    DockStore() = default;
    DockStore(const DockStore&) = default;
    DockStore& operator=(const DockStore&) = default;
};

} // namespace velmora
