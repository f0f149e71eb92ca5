#include "Shell/PageTable.h"

#include "Pages/Activity/MonitorView.h"
#include "Pages/Activity/OverviewView.h"
#include "Pages/Activity/StartupView.h"

namespace velmora {

PageFactory pageFactory(Section section) {
    // One line per page, as each page is built: `case Section::clean: return makeCleanView;`
    switch (section) {
    case Section::overview: return [](Model& m, QWidget* p) { return new OverviewView(m, p); };
    case Section::monitor: return [](Model& m, QWidget* p) { return new MonitorView(m, p); };
    case Section::startup: return [](Model& m, QWidget* p) { return new StartupView(m, p); };
    default: return nullptr;
    }
}

} // namespace velmora
