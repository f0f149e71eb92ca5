// ItemWorkers.h: the steps of one operation that touch only their own item,
// spread over a few threads.
//
// The engine's operations still run one at a time; inside one, the moves of
// a chunk's items into their own quarantine folders, or the deletions of a
// purge chunk's stored items, do not depend on each other once their
// journal records are on disk. work(i) is called once for every i in
// [0, count), in no fixed order, on a few threads of the workers' own: up to
// three, and the calling thread once it calls finish(), for a caller that
// works; up to four for a caller that watches, which calls watch() instead
// and meanwhile hears, on its own thread, how far they have come; never
// more threads working than the cores the caller may run on. work must
// not throw, and may write only what belongs to item i; what it wrote is the
// caller's to read once finish() or watch() has returned, or once the
// caller has read, with acquire ordering, a flag that work set last with
// release ordering. Anything that must stay on the calling thread (the
// Trash mover, the journal) runs between the constructor and finish(), or
// after it, or in watch()'s tick.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace velmora {

class ItemWorkers {
public:
    enum class Caller { works, watches };

    // Starts taking items at once; with a single item and a caller that
    // works, or when no thread can be started, the calling thread takes
    // them all in finish() or watch().
    ItemWorkers(std::size_t count, std::function<void(std::size_t)> work, Caller caller = Caller::works);
    ItemWorkers(const ItemWorkers&) = delete;
    ItemWorkers& operator=(const ItemWorkers&) = delete;
    ~ItemWorkers();

    // Takes the items left on the calling thread and waits for the workers.
    void finish();
    // Waits for every item, calling `tick` on the calling thread each time
    // `every` passes with an item still being worked on.
    void watch(const std::function<void()>& tick, std::chrono::milliseconds every);

private:
    void takeItems();

    std::size_t m_count;
    std::function<void(std::size_t)> m_work;
    std::atomic<std::size_t> m_next{0};
    std::mutex m_doneMutex;
    std::condition_variable m_doneChanged;
    std::size_t m_done = 0;
    std::vector<std::jthread> m_threads;
};

} // namespace velmora
