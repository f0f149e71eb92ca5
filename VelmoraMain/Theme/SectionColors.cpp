/*
 * Picks the icon's colour pair for a page in a single switch. Some pairs are Theme's named
 * gradients, so a change there also recolours the icon; the others are written out here and can be
 * changed for one page alone.
 */
#include "Theme/SectionColors.h"

namespace velmora {

Gradient sectionColors(Section section) {
    switch (section) {
    case Section::smart: return gradient(0x5CF0D0, 0x1593A8);
    case Section::overview: return gradient(0xFFE07A, 0xF0A020);
    case Section::clean: return Theme::blueGradient();
    case Section::apps: return gradient(0x8FB4FF, 0x4A5CE0);
    case Section::updates: return Theme::limeGradient();
    case Section::orphans: return Theme::sunsetGradient();
    case Section::duplicates: return gradient(0x7FE3FF, 0x2A8FC0);
    case Section::storage: return gradient(0xD79BFF, 0x8A48E0);
    case Section::monitor: return gradient(0xFF9AB0, 0xE0457A);
    case Section::startup: return Theme::amberGradient();
    case Section::system:
    case Section::history:
    case Section::exclusions: return Theme::greyGradient();
    case Section::test: return gradient(0x7EE8A0, 0x2A9D58);
    case Section::protection: return Theme::tealGradient();
    }
    // Reached only by a value outside the listed sections, which gets the neutral grey.
    return Theme::greyGradient();
}

} // namespace velmora
