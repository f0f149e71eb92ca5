#include "Shell/PageTable.h"

#include "Pages/Cleaning/CleanView.h"
#include "Pages/Cleaning/SmartView.h"

namespace velmora {

PageFactory pageFactory(Section section) {
    // One line per page, as each page is built: `case Section::clean: return makeCleanView;`
    switch (section) {
    case Section::smart: return [](Model& model, QWidget* parent) { return new SmartView(model, parent); };
    case Section::clean: return [](Model& model, QWidget* parent) { return new CleanView(model, parent); };
    default: return nullptr;
    }
}

} // namespace velmora
