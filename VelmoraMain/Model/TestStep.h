// TestStep.h: one result line of the safety self-test.
#pragma once

#include "Platform/Uuid.h"

#include <string>

namespace velmora {

struct TestStep {
    Uuid id = Uuid::random();
    std::string name;  // the Czech description of the check
    bool ok = false;
};

} // namespace velmora
