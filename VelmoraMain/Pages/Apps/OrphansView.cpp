#include "Pages/Apps/OrphansView.h"

#include "Controls/ByteText.h"
#include "Controls/Card.h"
#include "Controls/Fonts.h"
#include "Controls/Notices.h"
#include "Controls/Page.h"
#include "Controls/PrimaryButton.h"
#include "Controls/TextLabel.h"
#include "Pages/Apps/FileRowText.h"
#include "Theme/Theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {
namespace {

constexpr int kFilePathRole = Qt::UserRole;

} // namespace

OrphansView::OrphansView(Model& model, QWidget* parent)
    : QWidget(parent),
      m_model(model),
      m_find(new QPushButton(tr("Najít zbytky"), this)),
      m_spinner(new QProgressBar(this)),
      m_all(new QCheckBox(tr("Označit vše"), this)),
      m_remove(new PrimaryButton(tr("Odstranit vybrané…"), this)),
      m_list(new QListWidget(this)) {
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

    auto* card = new Card(4, this);
    m_list->setObjectName(QStringLiteral("orphans"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // A palette, not a style sheet: a sheet on the list would override the rows' own text colours.
    QPalette transparent = m_list->palette();
    transparent.setColor(QPalette::Base, Qt::transparent);
    m_list->setPalette(transparent);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    card->body()->addWidget(m_list);
    page->addContent(card, 1);

    connect(m_find, &QPushButton::clicked, this, [this] { (void)m_model.loadApps(); });
    connect(m_all, &QCheckBox::clicked, this,
            [this](bool on) { m_model.setSelectedOrphans(on ? allFilePaths() : Model::Paths{}); });
    connect(m_remove, &QAbstractButton::clicked, this, [this] { (void)m_model.removeOrphans(); });
    connect(&m_model, &Model::changed, this, [this](Model::Field field) {
        if (field == Model::Field::orphans) rebuildList();
        if (field == Model::Field::selectedOrphans) refreshSwitches();
        if (field == Model::Field::orphans || field == Model::Field::selectedOrphans || field == Model::Field::busy)
            refreshTools();
    });
    rebuildList();
    refreshTools();
    if (m_model.installed().empty()) (void)m_model.loadApps();
}

Model::Paths OrphansView::allFilePaths() const {
    Model::Paths paths;
    for (const Orphan& group : m_model.orphans())
        for (const RelatedFile& file : group.files) paths.insert(file.path);
    return paths;
}

void OrphansView::rebuildList() {
    m_list->clear();
    for (const Orphan& group : m_model.orphans()) {
        auto* header = new QListWidgetItem(
            tr("%1 · %2").arg(QString::fromStdString(group.bundleId), byteText(group.bytes())), m_list);
        header->setFlags(Qt::ItemIsEnabled);
        header->setFont(bodyFont(QFont::DemiBold));
        for (const RelatedFile& file : group.files) {
            auto* item = new QListWidgetItem(m_list);
            item->setData(kFilePathRole, QString::fromStdString(file.path));
            auto* row = new QWidget;
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(6, 3, 8, 3);
            auto* toggle = new QCheckBox(row);
            layout->addWidget(toggle);
            auto* column = new QVBoxLayout;
            column->setSpacing(1);
            column->addWidget(
                textLabel(homeRelative(file.path, m_model.home()), bodyFont(), Theme::text(), row));
            column->addWidget(
                textLabel(QString::fromStdString(file.why), captionFont(), Theme::textSecondary(), row));
            layout->addLayout(column, 1);
            connect(toggle, &QCheckBox::clicked, this, [this, path = file.path](bool on) {
                Model::Paths chosen = m_model.selectedOrphans();
                if (on)
                    chosen.insert(path);
                else
                    chosen.erase(path);
                m_model.setSelectedOrphans(std::move(chosen));
            });
            item->setSizeHint(row->sizeHint());
            m_list->setItemWidget(item, row);
        }
    }
    refreshSwitches();
}

void OrphansView::refreshSwitches() {
    const auto& chosen = m_model.selectedOrphans();
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem* item = m_list->item(row);
        QWidget* widget = m_list->itemWidget(item);
        if (!widget) continue;
        auto* toggle = widget->findChild<QCheckBox*>();
        const QSignalBlocker quiet(toggle);
        toggle->setChecked(chosen.contains(item->data(kFilePathRole).toString().toStdString()));
    }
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
