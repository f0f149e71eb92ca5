// WorkPool.h: the threads the app's own work runs on.
//
// Qt's raster engine splits a large fill over the threads of
// QThreadPool::globalInstance() and waits for them on the window's thread,
// so a task that holds one of those threads for long (the check of 50,000
// set-aside items, a purge, a scan) would hold the window's painting as
// long. Every task the Model hands to a worker runs on this pool instead,
// as many threads as the global one, and like it done with before the
// application object goes. Its threads stand back (a higher nice value) for
// the window's thread and Qt's painting threads on a busy machine, and
// those they start, the engine's item threads, inherit that.
//
// A list of tens of thousands of records or findings takes tens of
// milliseconds to free, so the window's thread hands a list it is done with
// to letGoOnWorker(), where the last reference frees it.
#pragma once

#include <memory>

class QThreadPool;

namespace velmora {

[[nodiscard]] QThreadPool* workPool();

// Drops this reference on one of the pool's threads.
void letGoOnWorker(std::shared_ptr<const void> shared);

} // namespace velmora
