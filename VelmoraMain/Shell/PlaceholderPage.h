// PlaceholderPage.h: what a section shows until its page is built: the
// page's title and one line saying the page is not here yet.
#pragma once

#include "Controls/Page.h"
#include "Model/Section.h"

namespace velmora {

class PlaceholderPage : public Page {
    Q_OBJECT
public:
    explicit PlaceholderPage(Section section, QWidget* parent = nullptr);
};

} // namespace velmora
