/*
 * Shows the installed applications on the left and the picked one, with its related files and ways
 * to uninstall it, on the right. The choice lives in the model: a click in the list goes to
 * Model::pick(), and the answer returns through Model::changed to onChanged(), which refreshes the
 * parts that depend on the changed field. Search and order stay in the page's own controls and go
 * to AppRows. The refresh methods read the model afresh, so they can be repeated in any order.
 */
#include "Pages/Apps/AppsView.h"

#include "Controls/ByteText.h"
#include "Controls/Card.h"
#include "Controls/Fonts.h"
#include "Controls/Notices.h"
#include "Controls/Page.h"
#include "Controls/PrimaryButton.h"
#include "Controls/TextLabel.h"
#include "Controls/DateText.h"
#include "Controls/RowList.h"
#include "Pages/Apps/AppRows.h"
#include "Pages/Apps/FileRows.h"
#include "Pages/Apps/SymbolNote.h"
#include "Services/Workspace.h"
#include "System/SystemGuard.h"
#include "Theme/Theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>


#include <algorithm>

namespace velmora {
// AppRows subscribes to Model::changed while the members are initialised, ahead of this page's own
// connection at the end. Qt calls slots in the order they were connected, so the rows are already
// relisted when onChanged() looks up a row in them.
AppsView::AppsView(Model& model, QWidget* parent)
    : QWidget(parent),
      m_model(model),
      m_reload(new QPushButton(this)),
      m_spinner(new QProgressBar(this)),
      m_search(new QLineEdit(this)),
      m_bySize(new QCheckBox(tr("Podle velikosti"), this)),
      m_rows(new AppRows(model, this)),
      m_list(new RowListView(this)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new Page(tr("Aplikace"), this);
    outer->addWidget(page);

    auto* tools = new QHBoxLayout;
    m_reload->setObjectName(QStringLiteral("reload"));
    tools->addWidget(m_reload);
    // An empty range makes the bar a moving busy indicator without a percentage.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(48, 8);
    tools->addWidget(m_spinner);
    m_search->setPlaceholderText(tr("Hledat"));
    m_search->setMaximumWidth(180);
    m_search->setObjectName(QStringLiteral("search"));
    tools->addWidget(m_search);
    m_bySize->setObjectName(QStringLiteral("bySize"));
    tools->addWidget(m_bySize);
    tools->addStretch(1);
    page->addContent(tools);
    page->addContent(new Notices(m_model, this));

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    m_list->setObjectName(QStringLiteral("apps"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setItemDelegate(new AppRowPainter(m_list));
    // setModel() gives the view a new selection model, so it must come before the selectionChanged
    // connection below; setting a model later would leave that connection on the old one.
    m_list->setModel(m_rows);
    QWidget* listCard = rowListCard(m_list, split);
    listCard->setMinimumWidth(280);
    split->addWidget(listCard);

    auto* pane = new QWidget(split);
    pane->setMinimumWidth(280);
    auto* paneColumn = new QVBoxLayout(pane);
    paneColumn->setContentsMargins(8, 0, 0, 0);
    m_empty = textLabel({}, bodyFont(), Theme::textSecondary(), pane);
    m_empty->setContentsMargins(8, 8, 8, 8);
    m_empty->setWordWrap(true);  // a reason may name a long path
    paneColumn->addWidget(m_empty, 0, Qt::AlignTop);

    m_detail = new QWidget(pane);
    auto* detail = new QVBoxLayout(m_detail);
    detail->setContentsMargins(0, 0, 0, 0);
    detail->setSpacing(8);
    QFont title = systemFont(17, QFont::Bold);
    m_name = textLabel({}, title, Theme::text(), m_detail);
    detail->addWidget(m_name);
    m_facts = textLabel({}, captionFont(), Theme::textSecondary(), m_detail);
    m_facts->setTextInteractionFlags(Qt::TextSelectableByMouse);
    detail->addWidget(m_facts);
    m_uninstall = new PrimaryButton(tr("Odinstalovat…"), m_detail);
    m_uninstall->setObjectName(QStringLiteral("uninstall"));
    detail->addWidget(m_uninstall, 0, Qt::AlignLeft);
    m_homebrew = textLabel(tr("Nainstalovaná přes Homebrew, ten si ji bude dál pamatovat."), captionFont(),
                              Theme::text(), m_detail);
    detail->addWidget(m_homebrew);
    m_systemUninstall = new PrimaryButton(tr("Odinstalovat přes pomocníka…"), m_detail);
    m_systemUninstall->setObjectName(QStringLiteral("systemUninstall"));
    detail->addWidget(m_systemUninstall, 0, Qt::AlignLeft);
    m_lock = new SymbolNote("lock", Theme::warning(), bodyFont(), m_detail);
    m_lock->setObjectName(QStringLiteral("lock"));
    detail->addWidget(m_lock);
    m_systemParts = new SymbolNote("info.circle", Theme::warning(), captionFont(), m_detail);
    m_systemParts->setObjectName(QStringLiteral("systemParts"));
    detail->addWidget(m_systemParts);

    auto* header = new QHBoxLayout;
    header->addWidget(textLabel(tr("Související soubory"), bodyFont(QFont::DemiBold), Theme::text(), m_detail));
    header->addStretch(1);
    m_selectAll = new QCheckBox(tr("Vybrat vše"), m_detail);
    m_selectAll->setObjectName(QStringLiteral("selectAll"));
    header->addWidget(m_selectAll);
    detail->addLayout(header);
    m_noneFound = textLabel(tr("Žádné jsem nenašel."), bodyFont(), Theme::textSecondary(), m_detail);
    detail->addWidget(m_noneFound);
    m_related = new RowListView(m_detail);
    m_related->setObjectName(QStringLiteral("related"));
    m_related->setItemDelegate(new FileRowPainter(m_related));
    m_related->setModel(new FileRows(m_model, FileRows::List::related, m_related));
    m_relatedCard = rowListCard(m_related, m_detail);
    detail->addWidget(m_relatedCard, 1);
    // Without related files the pane's lines stay at the top.
    detail->addStretch(0);
    // refreshRelated() finds the stretch as the last item of this column, so nothing may be added
    // to the layout after it.
    m_detailColumn = detail;
    paneColumn->addWidget(m_detail, 1);
    split->addWidget(pane);
    split->setStretchFactor(1, 1);
    page->addContent(split, 1);

    connect(m_reload, &QPushButton::clicked, this, [this] { (void)m_model.loadApps(); });
    connect(m_search, &QLineEdit::textChanged, this, [this] { refilter(); });
    connect(m_bySize, &QCheckBox::toggled, this, [this] { refilter(); });
    // A new layout of the rows clears the view's selection: the choice is the model's.
    connect(m_rows, &QAbstractItemModel::modelReset, this, [this] { selectPicked(); });
    // Carries the user's choice to the model, an empty selection as no pick. The comparison keeps
    // a choice the model already has from being picked again.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndexList chosen = m_list->selectionModel()->selectedIndexes();
        std::optional<std::string> path;
        if (!chosen.isEmpty()) path = chosen.front().data(AppRows::pathRole).toString().toStdString();
        if (path != m_model.pickedApp()) (void)m_model.pick(path);
    });
    // The application is looked up at the click, not remembered, so a list loaded since the pane
    // was filled is respected; if the pick is gone, nothing happens.
    connect(m_uninstall, &QAbstractButton::clicked, this, [this] {
        if (const InstalledApp* app = pickedApp()) (void)m_model.uninstall(*app);
    });
    connect(m_systemUninstall, &QAbstractButton::clicked, this, [this] {
        if (const InstalledApp* app = pickedApp()) (void)m_model.prepareSystemUninstall(*app);
    });
    // clicked comes from the user alone, unlike toggled, which setChecked() would raise as well.
    // Unticking leaves `all` empty and so clears the selection.
    connect(m_selectAll, &QCheckBox::clicked, this, [this](bool on) {
        Model::Paths all;
        if (on)
            for (const RelatedFile& file : m_model.related()) all.insert(file.path);
        m_model.setSelectedRelated(std::move(all));
    });
    connect(&m_model, &Model::changed, this, &AppsView::onChanged);

    // Model::changed reports later changes alone, so the first state is filled in by hand,
    // including a pick the model may hold from before.
    selectPicked();
    refreshTools();
    refreshRelated();
    refreshDetail();

    m_model.refreshHelperState();
    // A list that is already there is kept; reading it again is left to the reload button.
    if (m_model.installed().empty()) (void)m_model.loadApps();
}

// Null when nothing is picked and also when the picked path is no longer in the list. The pointer
// leads into the model's own list: use it at once and do not keep it across a load.
const InstalledApp* AppsView::pickedApp() const {
    if (!m_model.pickedApp()) return nullptr;
    const auto& installed = m_model.installed();
    const auto found = std::ranges::find(installed, *m_model.pickedApp(), &InstalledApp::path);
    return found == installed.end() ? nullptr : &*found;
}

// The order matters: where the keys are is noted and leave() called before the refreshes, which
// may hide or disable the focused control, and the keys are placed again afterwards.
void AppsView::onChanged(Model::Field field) {
    using F = Model::Field;
    // Keys waiting on the page itself were last on the control they wait for.
    if (QWidget* keys = window()->focusWidget(); keys != this) m_keysOnPane = keys && m_detail->isAncestorOf(keys);
    m_keys.leave(*this);
    switch (field) {
    case F::installed:
    case F::busy: refreshTools(); refreshDetail(); break;
    case F::appsLoad: refreshDetail(); break;
    case F::pickedApp: selectPicked(); refreshDetail(); break;
    case F::related: refreshRelated(); refreshDetail(); break;
    case F::selectedRelated: refreshSelectAll(); break;
    case F::systemParts:
    case F::helper: refreshDetail(); break;
    default: break;
    }
    // The picked application is gone and the pane with it, so the control the keys came from
    // cannot take them back. They go to the list, provided it has rows and the page is visible;
    // the return skips arrive(), which would place them elsewhere.
    if (m_keysOnPane && m_detail->isHidden() && m_rows->rowCount() > 0 && isVisible()) {
        m_keysOnPane = false;
        m_list->setFocus(Qt::OtherFocusReason);
        return;
    }
    // While the model is busy the reload and uninstall buttons are disabled and could not take the
    // keys.
    m_keys.arrive(*this, !m_model.busy());
}

void AppsView::refilter() { m_rows->setFilter(m_search->text(), m_bySize->isChecked()); }

// Marks the model's pick in the list. When the search hides the picked application, the list shows
// no selection but the model keeps the pick, so the pane goes on showing it and the row is
// selected again once the search lets it through.
void AppsView::selectPicked() {
    QItemSelectionModel* selection = m_list->selectionModel();
    // Without the blocker, clearing the selection here would reach the handler above and drop the
    // pick in the model. The view does not hear the change either, which is why the viewport is
    // updated by hand at the end.
    const QSignalBlocker quiet(selection);
    const auto& picked = m_model.pickedApp();
    const QModelIndex row = picked ? m_rows->indexOf(*picked) : QModelIndex();
    if (row.isValid()) {
        selection->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect);
    } else {
        selection->clearSelection();
        selection->clearCurrentIndex();
    }
    m_list->viewport()->update();
}

void AppsView::refreshTools() {
    const bool busy = m_model.busy();
    m_reload->setText(m_model.installed().empty() ? tr("Načíst aplikace") : tr("Načíst znovu"));
    m_reload->setEnabled(!busy);
    m_spinner->setVisible(busy);
}

// Fills the pane for the picked application, or shows the explaining text alone. Without an
// application it returns early, and the hidden labels keep their old texts until the next pick.
void AppsView::refreshDetail() {
    const InstalledApp* app = pickedApp();
    m_empty->setText(emptyPaneText());
    m_empty->setVisible(app == nullptr);
    m_detail->setVisible(app != nullptr);
    if (!app) return;

    m_name->setText(QString::fromStdString(app->name));
    const QString lastUsed = app->lastUsed ? dayText(*app->lastUsed) : tr("nevím");
    m_facts->setText(tr("%1\nVerze %2, %3\nNaposledy otevřená: %4")
                         .arg(QString::fromStdString(app->path), QString::fromStdString(app->version),
                              QString::fromStdString(app->source), lastUsed));

    const bool busy = m_model.busy();
    bool plain = false;
    bool throughHelper = false;
    std::optional<QString> lock;
    // Exactly one outcome holds. No refusal gives the plain button. A refusal for another owner,
    // with the guard's check passing, gives the helper's button when the helper is on, otherwise a
    // note to turn it on first. Any other refusal, or a check that does not pass, gives the lock
    // with the refusal's explanation.
    if (!app->refusal) {
        plain = true;
    } else if (app->refusal->kind() == Refusal::Kind::otherOwner &&
               SystemGuard{m_model.systemRoot()}.check(app->path)) {
        if (m_model.helper() == HelperState::on)
            throughHelper = true;
        else
            lock = tr("Aplikaci vlastní systém. Nejdřív zapni pomocníka v části Systém.");
    } else {
        lock = tr("Zatím nejde odinstalovat. %1").arg(QString::fromStdString(app->refusal->explanation()));
    }
    m_uninstall->setVisible(plain);
    m_uninstall->setEnabled(!busy);
    m_homebrew->setVisible(plain && app->source == "Homebrew");
    m_systemUninstall->setVisible(throughHelper);
    m_systemUninstall->setEnabled(!busy);
    m_lock->setVisible(lock.has_value());
    m_lock->setText(lock.value_or(QString()));

    const auto& parts = m_model.systemParts();
    // The text is set even without parts, when it is the heading alone and stays hidden. Two parts
    // make three lines.
    m_systemParts->setVisible(!parts.empty());
    QStringList lines{tr("Tyto systémové součásti zůstanou (odstraníš je v části Systém, pokud je nabízí):")};
    for (const std::string& part : parts) lines << QString::fromStdString(part);
    m_systemParts->setText(lines.join(QLatin1Char('\n')));
}

QString AppsView::emptyPaneText() const {
    // While a load runs the list may be empty for the moment, so the pane does not yet claim that
    // nothing was found.
    if (!m_model.installed().empty() || m_model.busy()) return tr("Vyber aplikaci vlevo.");
    // An empty list is no list to choose from: the pane says where nothing
    // was found, but only once a load has looked there, else why none did.
    const Model::AppsLoad& load = m_model.appsLoad();
    // A failure is reported ahead of `read`, so if both are set the reason for the failure is what
    // the user sees.
    if (load.failure) return tr("Složky s aplikacemi jsem neprohledal. %1").arg(*load.failure);
    if (load.read) return tr("V /Applications ani v ~/Applications jsem žádnou aplikaci nenašel.");
    return tr("Aplikace jsem zatím nenačetl.");
}

void AppsView::refreshRelated() {
    const bool none = m_model.related().empty();
    m_noneFound->setVisible(none);
    m_relatedCard->setVisible(!none);
    // With files the card has stretch 1 and takes the height, so the last stretch is 0; without
    // them the card is hidden and the last stretch takes over.
    m_detailColumn->setStretch(m_detailColumn->count() - 1, none ? 1 : 0);
    refreshSelectAll();
}

void AppsView::refreshSelectAll() {
    const auto& related = m_model.related();
    const QSignalBlocker quiet(m_selectAll);
    m_selectAll->setEnabled(!related.empty());
    // Compares counts, not paths, so it relies on the selection holding paths of the related files
    // alone: 3 of 3 ticks the box, 2 of 3 does not. The test for empty is needed because 0 would
    // equal 0 and tick it.
    m_selectAll->setChecked(!related.empty() && m_model.selectedRelated().size() == related.size());
}

// Hands the page out as a plain QWidget, so the caller needs no knowledge of AppsView; a given
// parent owns it.
QWidget* makeAppsView(Model& model, QWidget* parent) { return new AppsView(model, parent); }

} // namespace velmora
