#include "Safety/ItemWorkers.h"

#include <algorithm>
#include <system_error>

namespace velmora {
namespace {

// The calling thread included. More gains little: the renames and the
// removals in one quarantine folder wait for the same locks in the kernel.
constexpr unsigned kMostThreads = 4;

} // namespace

ItemWorkers::ItemWorkers(std::size_t count, std::function<void(std::size_t)> work)
    : m_count(count), m_work(std::move(work)) {
    const std::size_t threads =
        std::min<std::size_t>({kMostThreads, std::max(1u, std::thread::hardware_concurrency()), count});
    for (std::size_t t = 1; t < threads; ++t) {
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

void ItemWorkers::takeItems() {
    for (std::size_t i = m_next.fetch_add(1, std::memory_order_relaxed); i < m_count;
         i = m_next.fetch_add(1, std::memory_order_relaxed))
        m_work(i);
}

} // namespace velmora
