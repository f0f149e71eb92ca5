#include "Shell/PageTable.h"

#include "Pages/Apps/OrphansView.h"

namespace velmora {

PageFactory pageFactory(Section section) {
    // One line per page, as each page is built: `case Section::clean: return makeCleanView;`
    switch (section) {
    case Section::orphans: return makeOrphansView;
    default: return nullptr;
    }
}

} // namespace velmora
