/*
 * Fills a titled page with one label in the body font and the secondary text colour.
 */
#include "Shell/PlaceholderPage.h"

#include "Controls/Fonts.h"
#include "Theme/Theme.h"

#include <QLabel>

namespace velmora {

PlaceholderPage::PlaceholderPage(Section section, QWidget* parent) : Page(velmora::title(section), parent) {
    auto* line = new QLabel(tr("Tato stránka se připravuje."), this);
    line->setFont(bodyFont());
    // Changing one role in a copy of the label's palette leaves its other colours alone.
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, Theme::textSecondary());
    line->setPalette(palette);
    addContent(line);
}

} // namespace velmora
