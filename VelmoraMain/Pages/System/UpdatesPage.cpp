/*
 * Groups the model's update results by status and gives a row the button that actionFor() picks.
 * The static functions both decide whether an action is possible and build its target, so act()
 * can rely on a target that actionFor() has already found. Results arrive through Model::changed:
 * new updates rebuild the rows, while the busy flag and the time of the check only renew the
 * header. Each button keeps a copy of its update, which lets the model replace its list without
 * disturbing the rows on screen.
 */
#include "Pages/System/UpdatesPage.h"

#include "Controls/Card.h"
#include "Controls/DateText.h"
#include "Controls/Fonts.h"
#include "Controls/PrimaryButton.h"
#include "Controls/ScrollingColumn.h"
#include "Model/Model.h"
#include "Pages/System/Labels.h"
#include "Services/Workspace.h"
#include "Support/BundleIdentifiers.h"
#include "Theme/Theme.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {
namespace {

// The App Store's web host for application pages.
constexpr const char* kAppStoreHost = "apps.apple.com";

// The meaning of status.text depends on the kind. For an available update it is the newer version,
// so 1.2 with the text 1.3 reads "1.2 → 1.3 · " and the source. For an unknown one it follows the
// version in place of the source. A current one shows version and source.
QString detailLine(const AppUpdate& update) {
    const QString version = QString::fromStdString(update.version);
    switch (update.status.kind) {
    case AppUpdate::Status::Kind::available:
        return version + QStringLiteral(" → ") + QString::fromStdString(update.status.text) + QStringLiteral(" · ") +
               QString::fromStdString(title(update.source));
    case AppUpdate::Status::Kind::unknown: return version + QStringLiteral(" · ") + QString::fromStdString(update.status.text);
    case AppUpdate::Status::Kind::current: break;
    }
    return version + QStringLiteral(" · ") + QString::fromStdString(title(update.source));
}

// Walks the whole list on each call; the result is narrowed to int for QString::number().
int countOf(const std::vector<AppUpdate>& updates, AppUpdate::Status::Kind kind) {
    return static_cast<int>(
        std::ranges::count_if(updates, [kind](const AppUpdate& update) { return update.status.kind == kind; }));
}

} // namespace

std::optional<QUrl> UpdatesPage::appStoreUrl(std::int64_t storeId) {
    // Zero and negative ids are refused before an address is built; an id of 123 gives the path
    // "/app/id123".
    if (storeId <= 0) return std::nullopt;
    QUrl url;
    url.setScheme(QStringLiteral("macappstore"));
    url.setHost(QString::fromLatin1(kAppStoreHost));
    url.setPath(QStringLiteral("/app/id") + QString::number(storeId));
    if (!url.isValid()) return std::nullopt;
    return url;
}

// The token "example" gives "brew upgrade --cask example". It is inserted without quotes, so the
// check has to come before the text is put together.
std::optional<QString> UpdatesPage::brewCommand(const std::string& token) {
    // The text goes into a terminal: a token that is not a plain cask name
    // (a blank, a ";", a leading "-") must never be offered, whoever made it.
    if (!validLabel(token)) return std::nullopt;
    return QStringLiteral("brew upgrade --cask ") + QString::fromStdString(token);
}

// The order of the tests matters. A current application gets no action whatever else is known
// about it. The App Store source is settled next, so a missing id or an id of 0 gives none and
// does not fall through to a Homebrew command, even if a token is present. For other sources a
// usable token wins, and opening the application is the last resort, also when the status is
// unknown.
UpdatesPage::Action UpdatesPage::actionFor(const AppUpdate& update) {
    if (update.status.kind == AppUpdate::Status::Kind::current) return Action::none;
    if (update.source == AppUpdate::Source::appStore)
        return update.storeId && appStoreUrl(*update.storeId) ? Action::appStore : Action::none;
    if (update.brewToken && brewCommand(*update.brewToken)) return Action::copyCommand;
    return Action::openApp;
}

UpdatesPage::UpdatesPage(Model& model, QWidget* parent)
    : Page(tr("Aktualizace"), parent),
      m_model(model),
      m_check(new PrimaryButton(tr("Zkontrolovat aktualizace"), this)),
      m_summary(textLabel({}, bodyFont(), Theme::textSecondary(), this)),
      m_opened(textLabel({}, bodyFont(), Theme::textSecondary(), this)) {
    QLabel* description = textLabel(tr("Zjistí novější verze u App Storu, u výrobců a v Homebrew. Nic sama "
                                         "nestahuje ani neinstaluje, aktualizaci dokončíš v App Storu nebo v aplikaci."),
                                      bodyFont(), Theme::text(), this);
    description->setWordWrap(true);
    addContent(description);

    auto* spinner = new QProgressBar(this);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(48, 8);
    // The member is a plain QWidget, so the progress bar's own settings are made through the local
    // pointer first.
    m_spinner = spinner;
    m_check->setObjectName(QStringLiteral("check"));
    m_summary->setObjectName(QStringLiteral("summary"));
    m_opened->setObjectName(QStringLiteral("opened"));
    auto* header = new QHBoxLayout;
    header->addWidget(m_check);
    header->addWidget(m_spinner);
    header->addWidget(m_summary);
    header->addStretch(1);
    addContent(header);
    // Stays hidden until act() has an instruction to show.
    m_opened->setVisible(false);
    m_opened->setWordWrap(true);
    addContent(m_opened);
    connect(m_check, &QAbstractButton::clicked, this, [this] { detach(m_model.checkUpdates()); });

    auto* card = new Card(4, this);
    m_list = addScrollingColumn(*card, {}, 0);
    addContent(card, 1);

    connect(&m_model, &Model::changed, this, [this](Model::Field field) {
        using F = Model::Field;
        // The check disables its own button and the list is built anew; the keys stay on the page.
        m_keys.leave(*this);
        // The start of a check changes only the busy state, so the previous results stay listed
        // until new ones are stored.
        if (field == F::updates) rebuildList();
        if (field == F::updates || field == F::updatesBusy || field == F::updatesChecked) refresh();
        m_keys.arrive(*this, !m_model.updatesBusy());
    });
    // The model may already hold results from an earlier check, so a new page draws them without
    // waiting for a signal.
    rebuildList();
    refresh();
}

void UpdatesPage::refresh() {
    const bool busy = m_model.updatesBusy();
    m_check->setEnabled(!busy);
    m_spinner->setVisible(busy);
    const std::optional<Date>& checked = m_model.updatesChecked();
    // Before the first check there is no time to show, and the summary stays hidden; the return
    // below also keeps the empty optional from being dereferenced.
    m_summary->setVisible(checked.has_value());
    if (!checked) return;
    using K = AppUpdate::Status::Kind;
    const std::vector<AppUpdate>& updates = m_model.updates();
    // The four texts go into one arg() call, which replaces all the markers in a single pass, so
    // an inserted text is not searched for markers again. With 2 newer, 7 current and 1
    // unverifiable, the counts read 2, 7 and 1.
    m_summary->setText(tr("Zkontrolováno %1: %2 novějších, %3 aktuálních, %4 nejde ověřit.")
                           .arg(timeOfDayText(*checked), QString::number(countOf(updates, K::available)),
                                QString::number(countOf(updates, K::current)),
                                QString::number(countOf(updates, K::unknown))));
}

void UpdatesPage::rebuildList() {
    dropLater(*m_list);
    using K = AppUpdate::Status::Kind;
    // The array sets the order on screen: what can be updated first, then what could not be
    // verified, then what is current. Within a section the model's order is kept.
    const std::pair<K, QString> sections[] = {
        {K::available, tr("Je novější verze")}, {K::unknown, tr("Nejde ověřit")}, {K::current, tr("Aktuální")}};
    for (const auto& [kind, heading] : sections) {
        bool headed = false;
        for (const AppUpdate& update : m_model.updates()) {
            if (update.status.kind != kind) continue;
            // The heading waits for the first matching row, so an empty section shows nothing.
            if (!headed) {
                QLabel* header = textLabel(heading, bodyFont(QFont::DemiBold), Theme::textSecondary());
                header->setContentsMargins(8, 8, 8, 2);
                m_list->addWidget(header);
                headed = true;
            }
            m_list->addWidget(row(update));
        }
    }
    m_list->addStretch(1);
    showNow(*m_list);
}

QWidget* UpdatesPage::row(const AppUpdate& update) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("row:") + QString::fromStdString(update.path));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(8, 4, 8, 4);
    auto* icon = new QLabel(row);
    icon->setPixmap(m_model.workspace().icon(update.path).pixmap(24, 24));
    // The pixmap may come out smaller than asked; the fixed size keeps the names aligned all the
    // same.
    icon->setFixedSize(24, 24);
    line->addWidget(icon);
    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    column->addWidget(textLabel(QString::fromStdString(update.name), bodyFont(), Theme::text(), row));
    QLabel* detail = textLabel(detailLine(update), captionFont(), Theme::textSecondary(), row);
    detail->setObjectName(QStringLiteral("detail"));
    column->addWidget(detail);
    line->addLayout(column, 1);

    const Action action = actionFor(update);
    QString label;
    switch (action) {
    // The row is complete without a button, so it is returned before one is made.
    case Action::none: return row;
    case Action::appStore: label = tr("Otevřít v App Storu"); break;
    case Action::copyCommand: label = tr("Zkopírovat příkaz"); break;
    case Action::openApp: label = tr("Otevřít aplikaci"); break;
    }
    auto* button = new QPushButton(label, row);
    button->setObjectName(QStringLiteral("action"));
    // The action is captured along with the update, so a click does what the label said when the
    // row was built.
    connect(button, &QAbstractButton::clicked, this, [this, update, action] { act(update, action); });
    line->addWidget(button);
    return row;
}

// The action must come from actionFor() for this same update. The cases below dereference the
// store id, the token and the built targets without testing them, because actionFor() chose the
// action only after finding them present.
void UpdatesPage::act(const AppUpdate& update, Action action) {
    const QString name = QString::fromStdString(update.name);
    switch (action) {
    case Action::none: return;
    case Action::appStore:
        m_model.workspace().openUrl(*appStoreUrl(*update.storeId));
        m_opened->setText(tr("%1: v App Storu klikni na Aktualizovat.").arg(name));
        break;
    case Action::copyCommand:
        m_model.workspace().copyText(*brewCommand(*update.brewToken));
        m_opened->setText(tr("%1: příkaz je zkopírovaný, vlož ho do Terminálu.").arg(name));
        break;
    case Action::openApp:
        m_model.workspace().openApplication(update.path);
        m_opened->setText(tr("%1: v její nabídce zvol Zkontrolovat aktualizace (Check for Updates).").arg(name));
        break;
    }
    // From here on the label stays visible; a later action replaces its text.
    m_opened->setVisible(true);
}

} // namespace velmora
