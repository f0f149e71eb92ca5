// BlockList.h: a growing list of small records kept in blocks of 64 KiB.
//
// push_back() never moves a stored record, so building a list of millions
// costs one allocation per block and no copying; std::vector would double
// and copy, std::deque allocates 512 bytes at a time. When a list goes it
// frees whole blocks, which the allocator can give back to the system as
// whole pages, where many small blocks would leave pages half used between
// other allocations. Records are read and changed by position; nothing is
// removed.
#pragma once

#include <cstddef>
#include <vector>

namespace velmora {

template <typename T>
class BlockList {
public:
    static constexpr std::size_t kPerBlock = (std::size_t{64} * 1024) / sizeof(T);

    void push_back(const T& value) {
        // Every block but the last holds exactly kPerBlock records.
        if (m_size % kPerBlock == 0) {
            m_blocks.emplace_back();
            m_blocks.back().reserve(kPerBlock);
        }
        m_blocks.back().push_back(value);
        ++m_size;
    }

    [[nodiscard]] T& operator[](std::size_t i) { return m_blocks[i / kPerBlock][i % kPerBlock]; }
    [[nodiscard]] const T& operator[](std::size_t i) const { return m_blocks[i / kPerBlock][i % kPerBlock]; }
    [[nodiscard]] std::size_t size() const { return m_size; }

private:
    std::vector<std::vector<T>> m_blocks;
    std::size_t m_size = 0;
};

} // namespace velmora
