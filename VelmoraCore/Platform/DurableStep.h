// DurableStep.h: the points around every step that changes the disk for good.
//
// Journal appends, renames and deletions call durableStepTaken() once the
// step is done. Nothing happens in production; crash tests install a hook
// that kills the process at the k-th step, to prove every interruption
// leaves a state reconcile() can settle. Renames also call
// durableStepAhead() just before they act, after every check that guards
// them, so tests can change the tree at the one instant no check sees.
// syncToDisk() is the fsync of every record that must outlive a crash; a
// test can watch each one as it happens, since nothing else can observe
// whether data reached the disk. Steps may be taken on several threads at
// once; the hooks of durableStepTaken() and durableStepAhead() still run one
// at a time.
#pragma once

#include <functional>

namespace velmora {

void durableStepTaken();
// Replaces the hook for the whole process; an empty function removes it.
void setDurableStepHook(std::function<void()> hook);

void durableStepAhead();
// Replaces the hook run just before a rename; an empty function removes it.
void setDurableStepAheadHook(std::function<void()> hook);

// fsync of the descriptor; 0, or the errno it failed with. The hook sees the
// descriptor once the data is on disk, before this returns.
[[nodiscard]] int syncToDisk(int fd);
// Replaces the hook run after each successful sync; an empty function removes it.
void setSyncHook(std::function<void(int fd)> hook);

} // namespace velmora
