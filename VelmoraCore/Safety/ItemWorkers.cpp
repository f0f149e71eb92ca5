#include "Safety/ItemWorkers.h"

#include "Platform/UsableCores.h"

#include <algorithm>
#include <system_error>

namespace velmora {
namespace {

// The calling thread included when it works. More gains little: the renames and the
// removals in one quarantine folder wait for the same locks in the kernel.
constexpr unsigned kMostThreads = 4;

} // namespace

ItemWorkers::ItemWorkers(std::size_t count, std::function<void(std::size_t)> work, Caller caller)
    : m_count(count), m_work(std::move(work)) {
    const std::size_t threads =
        std::min<std::size_t>({kMostThreads, usableCores(), count});
    // A caller that works is one of the threads.
    for (std::size_t t = caller == Caller::works ? 1 : 0; t < threads; ++t) {
        try {
            m_threads.emplace_back([this] { takeItems(); });
        } catch (const std::system_error&) {
            // The threads started, and the calling thread, take every item all the same.
            break;
        }
    }
}

ItemWorkers::~ItemWorkers() { finish(); }

void ItemWorkers::finish() {
    takeItems();
    // A joined thread has written everything its items' work wrote.
    m_threads.clear();
}

void ItemWorkers::watch(const std::function<void()>& tick, std::chrono::milliseconds every) {
    if (m_threads.empty()) {
        takeItems();
        return;
    }
    std::unique_lock lock(m_doneMutex);
    while (!m_doneChanged.wait_for(lock, every, [this] { return m_done == m_count; })) {
        lock.unlock();
        tick();
        lock.lock();
    }
    lock.unlock();
    m_threads.clear();
}

void ItemWorkers::takeItems() {
    for (std::size_t i = m_next.fetch_add(1, std::memory_order_relaxed); i < m_count;
         i = m_next.fetch_add(1, std::memory_order_relaxed)) {
        m_work(i);
        {
            const std::lock_guard lock(m_doneMutex);
            ++m_done;
        }
        m_doneChanged.notify_one();
    }
}

} // namespace velmora
