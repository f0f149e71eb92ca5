// SectionColors.h: the two-colour gradient of each page's sidebar icon, top
// colour first. The system, history and never-delete pages share the grey one;
// every other page has its own.
#pragma once

#include "Model/Section.h"
#include "Theme/Theme.h"

namespace velmora {

Gradient sectionColors(Section section);

} // namespace velmora
