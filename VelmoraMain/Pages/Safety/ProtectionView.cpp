/*
 * Builds the page once, in the constructor: one label per path the model's guard reports, handed
 * to the card list in the guard's order. Nothing listens to the model, so the rows stay as they
 * were at construction.
 */
#include "Pages/Safety/ProtectionView.h"

#include "Controls/Fonts.h"
#include "Model/Model.h"
#include "Pages/Safety/CardList.h"
#include "Controls/TextLabel.h"
#include "Theme/Theme.h"

#include <QFontDatabase>

namespace velmora {

ProtectionView::ProtectionView(Model& model, QWidget* parent) : Page(tr("Ochrana"), parent), m_list(new CardList) {
    QLabel* explanation = textLabel(tr("Těchto míst se aplikace nikdy nedotkne. Seznam je napevno v kódu a nejde vypnout."),
                                    bodyFont(), Theme::text());
    explanation->setWordWrap(true);
    addContent(explanation);
    addContent(m_list, 1);

    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setStyleHint(QFont::TypeWriter);
    // The system's fixed font brings its own size; taking the body font's pixel size keeps paths
    // level with the sentence above.
    mono.setPixelSize(bodyFont().pixelSize());
    std::vector<QWidget*> rows;
    for (const std::string& path : model.pathGuard().protectedPaths()) {
        QLabel* row = textLabel(QString::fromStdString(path), mono, Theme::text());
        row->setContentsMargins(10, 4, 10, 4);
        rows.push_back(row);
    }
    m_list->setRows(rows);
}

} // namespace velmora
