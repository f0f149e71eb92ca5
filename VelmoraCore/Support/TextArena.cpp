/*
 * Packs texts one behind the other into blocks and finds them again by block number and offset.
 */
#include "Support/TextArena.h"

namespace velmora {

TextArena::Place TextArena::add(std::string_view text) {
    if (m_blocks.empty() || kLongestText - m_blocks.back().size() < text.size()) {
        m_blocks.emplace_back();
        // Reserving the full size at once means appending never moves the block's bytes.
        m_blocks.back().reserve(kLongestText);
    }
    std::string& block = m_blocks.back();
    // The block number takes the upper 16 bits and the offset the lower: block 2, offset 5 is
    // 0x20005.
    const Place place{static_cast<std::uint32_t>(((m_blocks.size() - 1) << 16) | block.size()),
                      static_cast<std::uint16_t>(text.size())};
    block.append(text);
    return place;
}

std::string_view TextArena::text(Place place) const {
    const std::string& block = m_blocks[place.at >> 16];
    return std::string_view(block).substr(place.at & 0xFFFF, place.size);
}

} // namespace velmora
