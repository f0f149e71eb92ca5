#include "Shell/PageHost.h"

#include "Model/Model.h"
#include "Shell/PageTable.h"
#include "Shell/PlaceholderPage.h"

#include <QVBoxLayout>

namespace velmora {

PageHost::PageHost(Model& model, QWidget* parent)
    : QWidget(parent), m_model(model), m_layout(new QVBoxLayout(this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(&m_model, &Model::changed, this, [this](Model::Field field) {
        if (field == Model::Field::section) show(m_model.section().value_or(Section::smart));
    });
    show(m_model.section().value_or(Section::smart));
}

void PageHost::show(Section section) {
    // The old page may be the sender of this very change (a link on a page
    // that switches the section), so it is deleted once control has left it;
    // until then it is hidden and deaf to the model.
    if (m_page) {
        m_page->hide();
        QObject::disconnect(&m_model, nullptr, m_page, nullptr);
        m_page->deleteLater();
    }
    const PageFactory factory = pageFactory(section);
    m_page = factory ? factory(m_model, this) : new PlaceholderPage(section, this);
    m_section = section;
    m_layout->addWidget(m_page);
    m_page->show();
}

} // namespace velmora
