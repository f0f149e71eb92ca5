/*
 * Sets the sidebar and the page host side by side without margins or a gap; only the page host has
 * a stretch factor.
 */
#include "Shell/ContentView.h"

#include "Shell/PageHost.h"
#include "Shell/Sidebar.h"

#include <QHBoxLayout>

namespace velmora {

ContentView::ContentView(Model& model, QWidget* parent)
    : QWidget(parent), m_sidebar(new Sidebar(model, this)), m_pageHost(new PageHost(model, this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_sidebar);
    row->addWidget(m_pageHost, 1);
}

} // namespace velmora
