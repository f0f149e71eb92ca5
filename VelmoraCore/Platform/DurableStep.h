// DurableStep.h: the points around every step that changes the disk for good.
//
// Journal appends, renames and deletions call durableStepTaken() once the
// step is done. Nothing happens in production; crash tests install a hook
// that kills the process at the k-th step, to prove every interruption
// leaves a state reconcile() can settle. Renames also call
// durableStepAhead() just before they act, after every check that guards
// them, so tests can change the tree at the one instant no check sees.
#pragma once

#include <functional>

namespace velmora {

void durableStepTaken();
// Replaces the hook for the whole process; an empty function removes it.
void setDurableStepHook(std::function<void()> hook);

void durableStepAhead();
// Replaces the hook run just before a rename; an empty function removes it.
void setDurableStepAheadHook(std::function<void()> hook);

} // namespace velmora
