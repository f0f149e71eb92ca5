#include "Shell/PageTable.h"

#include "Pages/Disk/DuplicatesView.h"
#include "Pages/Disk/StorageView.h"

namespace velmora {

PageFactory pageFactory(Section section) {
    // One line per page, as each page is built: `case Section::clean: return makeCleanView;`
    switch (section) {
    case Section::duplicates: return makeDuplicatesView;
    case Section::storage: return makeStorageView;
    default: return nullptr;
    }
}

} // namespace velmora
