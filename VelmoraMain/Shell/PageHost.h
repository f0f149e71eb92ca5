// PageHost.h: the page area beside the sidebar.
//
// It shows exactly one page, the one of Model::section (absent counts as the
// smart-scan page), and builds it afresh every time the section changes: the
// page shown before is deleted with everything it held (a search text, a
// tab, a sort order), so each visit starts anew. Sections whose page is not
// in the page table show a placeholder.
#pragma once

#include "Model/Section.h"

#include <QWidget>

class QVBoxLayout;

namespace velmora {

class Model;

class PageHost : public QWidget {
    Q_OBJECT
public:
    explicit PageHost(Model& model, QWidget* parent = nullptr);

    [[nodiscard]] QWidget* currentPage() const { return m_page; }
    [[nodiscard]] Section currentSection() const { return m_section; }

private:
    void show(Section section);

    Model& m_model;
    QVBoxLayout* m_layout;
    QWidget* m_page = nullptr;
    Section m_section = Section::smart;
};

} // namespace velmora
