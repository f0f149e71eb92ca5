// StoppedPurge.h: a purge list stopped part way, inside the test's own process.
//
// purgeStoppedAfter() purges `ids` as a list and makes the hook of its k-th
// durable step throw, once: the engine takes that as the step's failure, so
// the item whose step it was is left as an interruption right after that
// step would leave it. With one id the whole list stops there; with more,
// the items beside it may still go. The hook is removed before it answers.
#pragma once

#include "Platform/Uuid.h"
#include "Safety/SafetyCore.h"

#include <vector>

namespace velmora::test {

// The number of ids that failed, as SafetyCore::purge() counts them.
int purgeStoppedAfter(SafetyCore& engine, const std::vector<Uuid>& ids, int steps);

} // namespace velmora::test
