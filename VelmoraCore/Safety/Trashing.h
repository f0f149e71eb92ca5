// Trashing.h: where the engine sends an item whose destination is the Trash.
//
// trash() moves one item into a Trash and answers the path where it now is;
// the engine journals that path so the item can later be verified, restored
// or deleted for good. A mover never tests the item (the engine has just
// done so) and never copies: when it throws, the item has not moved.
#pragma once

#include <string>

namespace velmora {

class Trashing {
public:
    virtual ~Trashing() = default;
    [[nodiscard]] virtual std::string trash(const std::string& path) const = 0;
};

} // namespace velmora
