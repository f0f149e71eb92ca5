// DurableStep.h: a point after every step that changes the disk for good.
//
// Journal appends, renames and deletions call durableStepTaken() once the
// step is done. Nothing happens in production; crash tests install a hook
// that kills the process at the k-th step, to prove every interruption
// leaves a state reconcile() can settle.
#pragma once

#include <functional>

namespace velmora {

void durableStepTaken();
// Replaces the hook for the whole process; an empty function removes it.
void setDurableStepHook(std::function<void()> hook);

} // namespace velmora
