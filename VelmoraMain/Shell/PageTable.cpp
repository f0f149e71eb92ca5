#include "Shell/PageTable.h"

namespace velmora {

PageFactory pageFactory(Section section) {
    // One line per page, as each page is built: `case Section::clean: return makeCleanView;`
    switch (section) {
    default: return nullptr;
    }
}

} // namespace velmora
