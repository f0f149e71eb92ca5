// Overloaded.h: one visitor out of several lambdas, for std::visit.
#pragma once

namespace velmora {

template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};

} // namespace velmora
