#include "Pages/Apps/OrphansView.h"

#include "Controls/Card.h"
#include "Controls/Fonts.h"
#include "Controls/Notices.h"
#include "Controls/Page.h"
#include "Controls/PrimaryButton.h"
#include "Controls/RowList.h"
#include "Controls/TextLabel.h"
#include "Pages/Apps/FileRows.h"
#include "Theme/Theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {

OrphansView::OrphansView(Model& model, QWidget* parent)
    : QWidget(parent),
      m_model(model),
      m_find(new QPushButton(tr("Najít zbytky"), this)),
      m_spinner(new QProgressBar(this)),
      m_all(new QCheckBox(tr("Označit vše"), this)),
      m_remove(new PrimaryButton(tr("Odstranit vybrané…"), this)),
      m_list(new RowListView(this)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new Page(tr("Zbytky"), this);
    outer->addWidget(page);

    auto* description = textLabel(tr("Soubory po aplikacích, které už na Macu nejsou. Rozpoznání není neomylné, "
                                        "proto nic není předvybrané. Jdou do karantény."),
                                     bodyFont(), Theme::text(), this);
    description->setWordWrap(true);
    page->addContent(description);

    auto* tools = new QHBoxLayout;
    m_find->setObjectName(QStringLiteral("find"));
    tools->addWidget(m_find);
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(48, 8);
    tools->addWidget(m_spinner);
    m_all->setObjectName(QStringLiteral("all"));
    tools->addWidget(m_all);
    tools->addStretch(1);
    m_remove->setObjectName(QStringLiteral("remove"));
    tools->addWidget(m_remove);
    page->addContent(tools);
    page->addContent(new Notices(m_model, this));

    m_list->setObjectName(QStringLiteral("orphans"));
    m_list->setItemDelegate(new FileRowPainter(m_list));
    m_list->setModel(new FileRows(m_model, FileRows::List::orphans, m_list));
    page->addContent(rowListCard(m_list, this), 1);

    connect(m_find, &QPushButton::clicked, this, [this] { (void)m_model.loadApps(); });
    connect(m_all, &QCheckBox::clicked, this,
            [this](bool on) { m_model.setSelectedOrphans(on ? allFilePaths() : Model::Paths{}); });
    connect(m_remove, &QAbstractButton::clicked, this, [this] { (void)m_model.removeOrphans(); });
    connect(&m_model, &Model::changed, this, [this](Model::Field field) {
        if (field == Model::Field::orphans || field == Model::Field::selectedOrphans || field == Model::Field::busy)
            refreshTools();
    });
    refreshTools();
    if (m_model.installed().empty()) (void)m_model.loadApps();
}

Model::Paths OrphansView::allFilePaths() const {
    Model::Paths paths;
    for (const Orphan& group : m_model.orphans())
        for (const RelatedFile& file : group.files) paths.insert(file.path);
    return paths;
}

void OrphansView::refreshTools() {
    const bool busy = m_model.busy();
    const Model::Paths all = allFilePaths();
    const auto& chosen = m_model.selectedOrphans();
    m_find->setEnabled(!busy);
    m_spinner->setVisible(busy);
    const QSignalBlocker quiet(m_all);
    m_all->setChecked(!all.empty() && std::ranges::includes(chosen, all));
    m_all->setEnabled(!all.empty() && !busy);
    m_remove->setEnabled(!chosen.empty() && !busy);
}

QWidget* makeOrphansView(Model& model, QWidget* parent) { return new OrphansView(model, parent); }

} // namespace velmora
