// ItemWorkers.h: the steps of one operation that touch only their own item,
// spread over a few threads.
//
// The engine's operations still run one at a time; inside one, the moves of
// a chunk's items into their own quarantine folders, or the deletions of a
// purge chunk's stored items, do not depend on each other once their
// journal records are on disk. work(i) is called once for every i in
// [0, count), in no fixed order, on up to three threads of the workers' own
// and on the calling thread once it calls finish(). work must not throw, and
// may write only what belongs to item i; what it wrote is the caller's to
// read once finish() has returned. Anything that must stay on the calling
// thread (the Trash mover, the journal) runs between the constructor and
// finish(), or after it.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

namespace velmora {

class ItemWorkers {
public:
    // Starts taking items at once; with a single item, or when no thread can
    // be started, the calling thread takes them all in finish().
    ItemWorkers(std::size_t count, std::function<void(std::size_t)> work);
    ItemWorkers(const ItemWorkers&) = delete;
    ItemWorkers& operator=(const ItemWorkers&) = delete;
    ~ItemWorkers();

    // Takes the items left on the calling thread and waits for the workers.
    void finish();

private:
    void takeItems();

    std::size_t m_count;
    std::function<void(std::size_t)> m_work;
    std::atomic<std::size_t> m_next{0};
    std::vector<std::jthread> m_threads;
};

} // namespace velmora
