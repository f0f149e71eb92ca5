/*
 * Maps a section to the function that builds its page. No page is made here: the page host calls
 * the returned builder with the model and itself as parent, and that parent then owns the page. An
 * empty result makes the host fall back to a PlaceholderPage.
 */
#include "Shell/PageTable.h"

#include "Pages/Cleaning/CleanView.h"
#include "Pages/Cleaning/SmartView.h"
#include "Pages/Safety/ExclusionsView.h"
#include "Pages/Safety/HistoryView.h"
#include "Pages/Safety/ProtectionView.h"
#include "Pages/Safety/TestView.h"
#include "Pages/Apps/AppsView.h"
#include "Pages/Apps/OrphansView.h"
#include "Pages/System/SystemPage.h"
#include "Pages/System/UpdatesPage.h"
#include "Pages/Disk/DuplicatesView.h"
#include "Pages/Disk/StorageView.h"
#include "Pages/Activity/MonitorView.h"
#include "Pages/Activity/OverviewView.h"
#include "Pages/Activity/StartupView.h"

namespace velmora {

PageFactory pageFactory(Section section) {
    // One line per page, as each page is built: `case Section::clean: return makeCleanView;`
    switch (section) {
    // The lambda returns a SmartView pointer that std::function converts to QWidget*, which needs
    // the full class and therefore its header above.
    case Section::smart: return [](Model& model, QWidget* parent) { return new SmartView(model, parent); };
    case Section::clean: return [](Model& model, QWidget* parent) { return new CleanView(model, parent); };
    case Section::history: return [](Model& m, QWidget* p) -> QWidget* { return new HistoryView(m, p); };
    case Section::exclusions: return [](Model& m, QWidget* p) -> QWidget* { return new ExclusionsView(m, p); };
    case Section::test: return [](Model& m, QWidget* p) -> QWidget* { return new TestView(m, p); };
    case Section::protection: return [](Model& m, QWidget* p) -> QWidget* { return new ProtectionView(m, p); };
    // The names from here to storage are passed as they stand, because they can already be called
    // with a model and a parent.
    case Section::apps: return makeAppsView;
    case Section::orphans: return makeOrphansView;
    case Section::system: return SystemPage::make;
    case Section::updates: return UpdatesPage::make;
    case Section::duplicates: return makeDuplicatesView;
    case Section::storage: return makeStorageView;
    case Section::overview: return [](Model& m, QWidget* p) { return new OverviewView(m, p); };
    case Section::monitor: return [](Model& m, QWidget* p) { return new MonitorView(m, p); };
    case Section::startup: return [](Model& m, QWidget* p) { return new StartupView(m, p); };
    // A null pointer becomes an empty std::function, which tests false in the host, so a section
    // without a case gets the placeholder instead of a failed call.
    default: return nullptr;
    }
}

} // namespace velmora
