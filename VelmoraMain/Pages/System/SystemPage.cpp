/*
 * Draws the model's system state and turns clicks into model calls. Model::changed drives the
 * redrawing: the changed field decides whether the banner, the list or only the enabled states are
 * renewed. Rows and banner contents are replaced rather than patched, so the pointers in m_checks
 * and m_daemonButtons hold only until the next rebuildList(). Click handlers therefore carry their
 * own copies of the item, path or record they act on. An action that needs confirming is stored in
 * the model first, and only then is the confirmation flag raised.
 */
#include "Pages/System/SystemPage.h"

#include "Controls/ByteText.h"
#include "Controls/Card.h"
#include "Controls/DateText.h"
#include "Controls/Fonts.h"
#include "Controls/Notices.h"
#include "Controls/PlainToolTip.h"
#include "Controls/PrimaryButton.h"
#include "Controls/ScrollingColumn.h"
#include "Model/Model.h"
#include "Pages/System/Labels.h"
#include "Services/HelperRegistry.h"
#include "Support/PathText.h"
#include "Theme/Theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>


namespace velmora {
namespace {

QWidget* smallSpinner(QWidget* parent) {
    auto* spinner = new QProgressBar(parent);
    spinner->setRange(0, 0);  // no range: Qt draws it as busy
    spinner->setTextVisible(false);
    spinner->setFixedSize(48, 8);
    return spinner;
}

// Made without a parent: adding the label to the list's layout gives it one.
QLabel* sectionHeader(const QString& title) {
    QLabel* header = textLabel(title, bodyFont(QFont::DemiBold), Theme::textSecondary());
    header->setContentsMargins(8, 8, 8, 2);
    return header;
}

} // namespace

// Members are initialised in the order the class declares them, so m_banner must stay declared
// before m_bannerRow, which is installed on it. m_list is set only in the body and must exist
// before the closing refresh(), which fills it.
SystemPage::SystemPage(Model& model, QWidget* parent)
    : Page(tr("Systém"), parent),
      m_model(model),
      m_banner(new QWidget(this)),
      m_bannerRow(new QHBoxLayout(m_banner)),
      m_reload(new QPushButton(tr("Načíst znovu"), this)),
      m_spinner(smallSpinner(this)),
      m_remove(new PrimaryButton(tr("Odstranit vybrané…"), this)) {
    m_bannerRow->setContentsMargins(0, 0, 0, 0);
    addContent(m_banner);
    addContent(new Notices(model, this));

    m_reload->setObjectName(QStringLiteral("reload"));
    m_remove->setObjectName(QStringLiteral("removeSelected"));
    auto* bar = new QHBoxLayout;
    bar->addWidget(m_reload);
    bar->addWidget(m_spinner);
    bar->addStretch(1);
    bar->addWidget(m_remove);
    addContent(bar);
    connect(m_reload, &QAbstractButton::clicked, this, [this] { detach(m_model.refreshSystem()); });
    connect(m_remove, &QAbstractButton::clicked, this, [this] { removeSelected(); });

    auto* card = new Card(4, this);
    m_list = addScrollingColumn(*card, {}, 0);
    addContent(card, 1);

    connect(&m_model, &Model::changed, this, [this](Model::Field field) {
        using F = Model::Field;
        // Has to run while the old controls still exist; arrive() is its counterpart and runs once
        // the new ones are in place.
        m_keys.leave(*this);
        if (field == F::helper) rebuildBanner();
        // A helper change rebuilds the list too, because the daemon rows have their switch button
        // only while the helper is on.
        if (field == F::systemItems || field == F::systemHistory || field == F::helper) rebuildList();
        // A changed selection stops here without a rebuild, so ticking a box does not replace the
        // row being clicked. New items or history need no entry: rebuildList() ends with
        // updateEnabled() itself.
        if (field == F::busy || field == F::helper || field == F::selectedSystem) updateEnabled();
        m_keys.arrive(*this, !m_model.busy());
    });
    // The application object outlives the page; naming this as the receiver ends the connection
    // when the page is destroyed.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) becameActive();
    });
    refresh();
}

void SystemPage::showEvent(QShowEvent* event) {
    Page::showEvent(event);
    // Qt sends a show event each time the page comes back into view; the flag limits the automatic
    // load to the first one.
    if (m_shown) return;
    m_shown = true;
    detach(m_model.refreshSystem());
}

void SystemPage::refresh() {
    rebuildBanner();
    rebuildList();
    updateEnabled();
}

// The old state is copied before the refresh overwrites it, and a new inventory is asked for only
// on a difference. Coming back with needsApproval turned into on reloads the list; on that stayed
// on does not.
void SystemPage::becameActive() {
    const HelperState before = m_model.helper();
    m_model.refreshHelperState();
    if (m_model.helper() != before) detach(m_model.refreshSystem());
}

void SystemPage::rebuildBanner() {
    dropLater(*m_bannerRow);
    QString label;
    std::string symbol;
    QColor color;
    QString action;
    // off and missing share one banner, since the way out of both is the same: enableHelper().
    switch (m_model.helper()) {
    case HelperState::on:
        label = tr("Systémový pomocník je zapnutý");
        symbol = "checkmark.shield";
        color = Theme::success();
        action = tr("Vypnout pomocníka");
        break;
    case HelperState::needsApproval:
        label = tr("Pomocník čeká na povolení v Nastavení → Položky při přihlášení");
        symbol = "hourglass";
        color = Theme::warning();
        action = tr("Otevřít Nastavení");
        break;
    case HelperState::off:
    case HelperState::missing:
        label = tr("Pomocník je vypnutý. Seznam jde prohlížet, odstraňovat ne.");
        symbol = "lock";
        color = Theme::textSecondary();
        action = tr("Zapnout pomocníka…");
        break;
    }
    m_bannerRow->addWidget(new SymbolLabel(symbol, color, m_banner));
    QLabel* line = textLabel(label, bodyFont(), color, m_banner);
    line->setObjectName(QStringLiteral("helperState"));
    m_bannerRow->addWidget(line);
    auto* button = new QPushButton(action, m_banner);
    button->setObjectName(QStringLiteral("helperButton"));
    m_bannerRow->addWidget(button);
    m_bannerRow->addStretch(1);
    connect(button, &QAbstractButton::clicked, this, [this] {
        // The state is read again at the click instead of being captured, so the call follows the
        // helper's state at that moment.
        switch (m_model.helper()) {
        case HelperState::on: detach(m_model.disableHelper()); break;
        case HelperState::needsApproval: m_model.registry().openApprovalSettings(); break;
        case HelperState::off:
        case HelperState::missing: detach(m_model.enableHelper()); break;
        }
    });
    showNow(*m_bannerRow);
}

void SystemPage::rebuildList() {
    // Both vectors point into the rows about to be dropped, so they are emptied first;
    // updateEnabled() would otherwise touch controls of the old list.
    m_checks.clear();
    m_daemonButtons.clear();
    dropLater(*m_list);
    // The outer loop fixes the order of the sections, the inner one keeps the model's order within
    // each. The heading is added with the first match, so a kind without items leaves no empty
    // section: items of two kinds give two headings, however many kinds there are.
    for (SystemItem::Kind kind : SystemItem::allKinds) {
        bool headed = false;
        for (const SystemItem& item : m_model.systemItems()) {
            if (item.kind != kind) continue;
            if (!headed) m_list->addWidget(sectionHeader(QString::fromStdString(velmora::title(kind))));
            headed = true;
            m_list->addWidget(itemRow(item));
        }
    }
    if (!m_model.systemHistory().empty()) {
        m_list->addWidget(sectionHeader(tr("Systémová karanténa (30 dní)")));
        for (const LogRecord& record : m_model.systemHistory()) m_list->addWidget(recordRow(record));
    }
    // Takes up the spare height, so a short list stays at the top.
    m_list->addStretch(1);
    showNow(*m_list);
    // The new buttons start enabled; this brings them in line with a model that may be busy.
    updateEnabled();
}

QWidget* SystemPage::itemRow(const SystemItem& item) {
    auto* row = new QWidget;
    row->setToolTip(plainToolTip(QString::fromStdString(item.path)));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(8, 4, 8, 4);

    auto* check = new QCheckBox(row);
    check->setObjectName(QStringLiteral("check:") + QString::fromStdString(item.path));
    // Set before the signal is connected, so building a row does not write the selection back to
    // the model.
    check->setChecked(m_model.selectedSystem().contains(item.path));
    // The handler edits a copy of the selection and hands the whole set back. It captures the path
    // by value because item refers to the model's inventory, which may be replaced while the row
    // is still there.
    connect(check, &QCheckBox::toggled, this, [this, path = item.path](bool on) {
        Model::Paths selection = m_model.selectedSystem();
        if (on)
            selection.insert(path);
        else
            selection.erase(path);
        m_model.setSelectedSystem(std::move(selection));
    });
    m_checks.emplace_back(check, item.path);
    line->addWidget(check);

    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    column->addWidget(textLabel(QString::fromStdString(item.name()), bodyFont(), Theme::text(), row));
    const QColor explanationColor = item.kind == SystemItem::Kind::owned ? Theme::warning() : Theme::textSecondary();
    QLabel* explanation = textLabel(QString::fromStdString(item.explanation()), captionFont(), explanationColor, row);
    explanation->setObjectName(QStringLiteral("explanation"));
    column->addWidget(explanation);
    line->addLayout(column, 1);

    if (item.zone == SystemGuard::Zone::daemons && m_model.helper() == HelperState::on) {
        auto* toggle = new QPushButton(item.disabled ? tr("Zapnout") : tr("Vypnout…"), row);
        toggle->setObjectName(QStringLiteral("toggle:") + QString::fromStdString(item.path));
        connect(toggle, &QAbstractButton::clicked, this, [this, item] {
            // The second value is the state asked for: a disabled daemon, labelled "Zapnout",
            // passes true to be switched on, a running one passes false.
            m_model.setSystemAction(SystemAction{.kind = SystemAction::Toggle{item, item.disabled}});
            m_model.setConfirmSystem(true);
        });
        m_daemonButtons.push_back(toggle);
        line->addWidget(toggle);
    }
    QLabel* size = textLabel(byteText(item.bytes), bodyFont(), Theme::textSecondary(), row);
    // Equal digit widths, a minimum width and right alignment let the sizes be compared down the
    // column.
    size->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), size->font().pointSize()));
    size->setMinimumWidth(80);
    size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(size);
    return row;
}

QWidget* SystemPage::recordRow(const LogRecord& record) {
    auto* row = new QWidget;
    row->setToolTip(plainToolTip(QString::fromStdString(record.originalPath)));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(8, 4, 8, 4);
    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    column->addWidget(textLabel(QString::fromStdString(lastPathComponent(record.originalPath)), bodyFont(), Theme::text(), row));
    column->addWidget(textLabel(dateTimeText(record.date) + QStringLiteral(" · ") + byteText(record.bytes),
                                  captionFont(), Theme::textSecondary(), row));
    line->addLayout(column, 1);

    auto* restore = new QPushButton(tr("Obnovit"), row);
    restore->setObjectName(QStringLiteral("restore:") + QString::fromStdString(record.id.text()));
    // Restoring runs at once with the record captured here, while purging below first goes through
    // the confirmation.
    connect(restore, &QAbstractButton::clicked, this, [this, record] { detach(m_model.restoreSystem(record)); });
    line->addWidget(restore);
    auto* purge = new QPushButton(tr("Smazat trvale…"), row);
    purge->setObjectName(QStringLiteral("purge:") + QString::fromStdString(record.id.text()));
    connect(purge, &QAbstractButton::clicked, this, [this, record] {
        m_model.setSystemAction(SystemAction{.kind = SystemAction::Purge{{record}}});
        m_model.setConfirmSystem(true);
    });
    line->addWidget(purge);
    return row;
}

void SystemPage::updateEnabled() {
    const bool busy = m_model.busy();
    m_reload->setEnabled(!busy);
    m_spinner->setVisible(busy);
    // All three conditions must hold: with two items ticked and the helper off, the button stays
    // disabled.
    m_remove->setEnabled(!m_model.selectedSystem().empty() && !busy && m_model.helper() == HelperState::on);
    for (QAbstractButton* button : m_daemonButtons) button->setEnabled(!busy);
    for (const auto& [check, path] : m_checks) {
        // Without the blocker, each box corrected here would emit toggled and write a selection
        // back to the model in the middle of the update.
        const QSignalBlocker quiet(check);
        check->setChecked(m_model.selectedSystem().contains(path));
    }
}

// Matches the selected paths against the current inventory, so the action holds full items in
// inventory order. With "a" and "b" selected but only "a" still listed, the action contains just
// "a".
void SystemPage::removeSelected() {
    std::vector<SystemItem> chosen;
    for (const SystemItem& item : m_model.systemItems())
        if (m_model.selectedSystem().contains(item.path)) chosen.push_back(item);
    // The action comes before the flag, because the dialog shown for the flag presents the stored
    // action.
    m_model.setSystemAction(SystemAction{.kind = SystemAction::Remove{std::move(chosen)}});
    m_model.setConfirmSystem(true);
}

} // namespace velmora
