#include "Shell/PageTable.h"

#include "Pages/Apps/AppsView.h"
#include "Pages/Apps/OrphansView.h"
#include "Pages/System/SystemPage.h"
#include "Pages/System/UpdatesPage.h"

namespace velmora {

PageFactory pageFactory(Section section) {
    // One line per page, as each page is built: `case Section::clean: return makeCleanView;`
    switch (section) {
    case Section::apps: return makeAppsView;
    case Section::orphans: return makeOrphansView;
    case Section::system: return SystemPage::make;
    case Section::updates: return UpdatesPage::make;
    default: return nullptr;
    }
}

} // namespace velmora
