// TextArena.h: many short texts kept in a few large blocks.
//
// add() copies a text of at most kLongestText bytes into the current block
// and answers where it lies; text() gives it back. A text never spans two
// blocks, so a place stays valid for the arena's life and in its copies.
// Nothing is removed: the texts go when the arena goes, all at once. One
// block costs one allocation, where a std::string per name would cost one
// each and the allocator's overhead with it. An arena holds at most 65,536
// blocks (4 GiB of text).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

class TextArena {
public:
    static constexpr std::size_t kBlockBytes = std::size_t{1} << 16;
    static constexpr std::size_t kLongestText = kBlockBytes - 1;

    // Where a text lies: its block and offset in one number, and its length.
    struct Place {
        std::uint32_t at = 0;
        std::uint16_t size = 0;
    };

    // `text` must be at most kLongestText bytes long.
    [[nodiscard]] Place add(std::string_view text);
    [[nodiscard]] std::string_view text(Place place) const;

private:
    std::vector<std::string> m_blocks;  // each filled up to kLongestText bytes, never past
};

} // namespace velmora
