/*
 * Stops a purge by throwing from the durable-step hook, and clears that hook on scope exit,
 * whether purge() returns or throws.
 */
#include "Support/StoppedPurge.h"

#include "Platform/DurableStep.h"

#include <stdexcept>

namespace velmora::test {
namespace {

// Removes the hook however the purge ends.
struct HookRemover {
    ~HookRemover() { setDurableStepHook({}); }
};

} // namespace

int purgeStoppedAfter(SafetyCore& engine, const std::vector<Uuid>& ids, int steps) {
    int taken = 0;
    const HookRemover remover;
    setDurableStepHook([&] {
        // Steps count from 1; equality lets the later ones pass.
        if (++taken == steps) throw std::runtime_error("stopped after a durable step");
    });
    return engine.purge(ids);
}

} // namespace velmora::test
