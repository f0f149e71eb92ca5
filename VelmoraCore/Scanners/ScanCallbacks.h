// ScanCallbacks.h: what a scan calls in place of a callback its caller left empty.
//
// The scans promise never to throw, and calling an empty std::function
// throws; an empty callback therefore stands for a caller with nothing to
// ask: never cancelled, no progress wanted, cloud-only exactly when the
// walk's own flag says so (the test the app passes). Each function answers
// its argument when it is set, else a shared stateless stand-in that any
// thread may call.
#pragma once

#include "Files/TreeWalk.h"

#include <functional>

namespace velmora {

[[nodiscard]] const std::function<bool()>& orNeverCancelled(const std::function<bool()>& cancelled);
[[nodiscard]] const std::function<void(int, int)>& orNoProgress(const std::function<void(int, int)>& progress);
[[nodiscard]] const DatalessTest& orFlaggedDataless(const DatalessTest& isDataless);

} // namespace velmora
