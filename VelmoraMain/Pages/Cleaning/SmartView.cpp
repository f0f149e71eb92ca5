/*
 * Builds the page as throwaway widget trees from the Model's current figures. rebuild() asks
 * state() which view applies, has intro(), summary() or detail() make it whole, and swaps it for
 * the old one; labels are not updated in place. The constructor, setDetail() and the Model's
 * change signal all lead there. Buttons mostly call into the Model, and the resulting change
 * brings the next rebuild. Nothing should therefore hold on to a view's widgets across a rebuild.
 */
#include "Pages/Cleaning/SmartView.h"

#include "Controls/BusyBar.h"
#include "Controls/ByteText.h"
#include "Controls/Card.h"
#include "Controls/DateText.h"
#include "Controls/Fonts.h"
#include "Controls/Notices.h"
#include "Controls/PrimaryButton.h"
#include "Controls/RoundButton.h"
#include "Controls/ValueLine.h"
#include "Pages/Cleaning/Labels.h"
#include "Pages/Cleaning/SmartArt.h"
#include "Pages/Cleaning/UnmarkedNote.h"
#include "Services/Workspace.h"
#include "Theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <chrono>

namespace velmora {
namespace {

// 365 days × 86,400 seconds; leap days are not counted.
constexpr std::chrono::seconds kOldAge{31'536'000};

// Adds up selected and unselected findings alike, so the junk card's large figure can exceed the
// selected size printed under it.
std::int64_t totalBytes(const std::vector<Finding>& findings) {
    std::int64_t sum = 0;
    // What its disk cannot keep apart stays where it is (Finding::unmarked).
    for (const Finding& finding : findings)
        if (!finding.unmarked) sum += finding.measurement.bytes;
    return sum;
}

// Changes the label it is given and returns the same pointer, so the call can be nested inside
// addWidget().
QLabel* centred(QLabel* label) {
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    return label;
}

// One summary card as data, so that a single loop builds them all. value is the large figure and
// its unit, the unit empty where there is none; target is the section the card's button opens.
struct CardContent {
    SmartArt::Kind art;
    QString title;
    QString subtitle;
    std::pair<QString, QString> value;
    QColor valueColor;
    QString detail;
    Section target;
};

} // namespace

SmartView::SmartView(Model& model, QWidget* parent)
    : Page(tr("Chytrý sken"), parent), m_model(model), m_layout(nullptr) {
    // rebuild() reaches the holder through m_layout, so both must be in place before the call at
    // the end of this constructor shows the first state.
    auto* holder = new QWidget(this);
    m_layout = new QVBoxLayout(holder);
    m_layout->setContentsMargins(0, 0, 0, 0);
    addContent(holder, 1);
    // Each state lays out the whole area itself; only the detail list shows the title.
    setBare(true);
    connect(&m_model, &Model::changed, this, [this](Model::Field field) {
        using F = Model::Field;
        // These are the fields the views are drawn from. A view that starts to read another one
        // needs a case here, or it shows the old value until something else causes a rebuild. A
        // change of scanned also drops the detail list before it falls through to the same
        // rebuild.
        switch (field) {
        case F::scanned: m_detail = false; [[fallthrough]];
        case F::busy:
        case F::planning:
        case F::findings:
        case F::selected:
        case F::trash:
        case F::cloudTrash:
        case F::unused:
        case F::apps:
        case F::storage:
        case F::startup:
        case F::hasFDA: rebuild(); break;
        // Only the detail list shows the Trash emptied.
        case F::emptyProgress:
            if (state() == State::detail) rebuild();
            break;
        default: break;
        }
    });
    rebuild();
}

// scanned outranks m_detail: until a scan is done the intro shows, even after setDetail(true).
SmartView::State SmartView::state() const {
    if (!m_model.scanned()) return State::intro;
    return m_detail ? State::detail : State::summary;
}

void SmartView::setDetail(bool detail) {
    m_detail = detail;
    rebuild();
}

// The shield card counts broken startup items, so they are requested when the page appears. An
// empty list is what triggers the request, so with no items it is made again at the next showing.
// The loaded list reaches the cards through the startup case in the constructor.
void SmartView::showEvent(QShowEvent* event) {
    Page::showEvent(event);
    if (m_model.startup().empty()) (void)m_model.loadStartup();
}

// Cuts at the first letter: in a text of "12 MB" that is index 3, which gives "12 " trimmed to
// "12", and "MB". With no letter the cut falls at the end and the unit is empty. Zero is a size
// like others and goes through byteText(); just a missing value gives the dash.
std::pair<QString, QString> SmartView::splitSize(std::optional<std::int64_t> bytes) {
    if (!bytes) return {QStringLiteral("\u2013"), QString()};
    const QString text = byteText(*bytes);
    const auto letter = std::ranges::find_if(text, [](QChar c) { return c.isLetter(); });
    const qsizetype at = letter - text.begin();
    return {text.left(at).trimmed(), text.mid(at)};
}

// Absent and empty differ: nullopt means there is no storage map, an empty list a map without a
// match. The search covers the map's largest list alone, so an old file outside it is not counted.
// A file changed exactly kOldAge before now stays out.
std::optional<std::vector<StorageItem>> SmartView::oldFiles(const std::optional<StorageMap>& storage, Date now) {
    if (!storage) return std::nullopt;
    std::vector<StorageItem> old;
    for (const StorageItem& item : storage->largest)
        if (item.modified < now - kOldAge) old.push_back(item);
    return old;
}

void SmartView::rebuild() {
    QWidget& holder = *m_layout->parentWidget();
    // m_keys gets the holder while the old view still stands, and again once the new one is in the
    // layout and shown; keep the two calls around the swap. The second call also passes whether
    // the Model is free of both scanning and planning.
    m_keys.leave(holder);
    QWidget* next = nullptr;
    // The new view is built in full before the old one is taken out. Each State must set next, for
    // the lines below use it without a check.
    switch (state()) {
    case State::intro: next = intro(); break;
    case State::summary: next = summary(); break;
    case State::detail: next = detail(); break;
    }
    // Null on the constructor's call, when there is no view to replace yet.
    if (m_current) {
        m_layout->removeWidget(m_current);
        // A button of the old state may be what is calling us, so it goes later, hidden now.
        m_current->hide();
        m_current->deleteLater();
    }
    m_current = next;
    m_layout->addWidget(next);
    // A layout shows a new child only on the next event-loop turn; the state is visible at once.
    next->show();
    m_keys.arrive(holder, !m_model.busy() && !m_model.planning());
}

QWidget* SmartView::intro() {
    auto* view = new QWidget(this);
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(30, 30, 30, 30);
    column->setSpacing(10);
    column->addStretch(1);
    column->addWidget(new SmartArt(SmartArt::Kind::disk, view), 0, Qt::AlignHCenter);
    column->addWidget(centred(textLabel(tr("Chytrý sken"), systemFont(28, QFont::Bold), Theme::text(), view)));
    auto* lead = centred(textLabel(tr("Projde nepotřebná data, koš, dlouho neotevřené a běžící aplikace. Nic "
                                      "neodstraní, dokud to sám nepotvrdíš."),
                                   bodyFont(), Theme::textSecondary(), view));
    // A wrapped label's height depends on its width, so the width is fixed first and the height
    // the text needs at 440 is reserved as the minimum; otherwise the layout could cut off its
    // last lines. Text, font and wrapping have to be set before this.
    lead->setFixedWidth(440);
    lead->setMinimumHeight(lead->heightForWidth(440));
    column->addWidget(lead, 0, Qt::AlignHCenter);
    column->addWidget(new Notices(m_model, view));
    column->addStretch(1);
    auto* scan = new RoundButton(m_model.busy() ? tr("Skenuji") : tr("Skenovat"), view);
    scan->setObjectName("roundScan");
    // A change of busy rebuilds the page, so the button's text and enabled state are chosen once
    // here and need no later update.
    scan->setEnabled(!m_model.busy());
    // The result of scan() is dropped: the page leaves the intro when scanned changes, not when
    // this call returns.
    connect(scan, &QAbstractButton::clicked, this, [this] { (void)m_model.scan(); });
    column->addWidget(scan, 0, Qt::AlignHCenter);
    return view;
}

// Shared by summary() and detail(), which differ in the toggle alone. inDetail is copied into the
// click handler, so the button leads to the opposite view of the one it was built for.
QWidget* SmartView::toolbar(bool inDetail) {
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    auto* rescan = new PillButton(m_model.busy() ? tr("Skenuji…") : tr("Skenovat znovu"), bar);
    rescan->setObjectName("rescan");
    rescan->setSymbol("arrow.clockwise");
    rescan->setEnabled(!m_model.busy());
    connect(rescan, &QAbstractButton::clicked, this, [this] { (void)m_model.scan(); });
    row->addWidget(rescan);
    // Present for scanning and planning alike; the rebuild after the last of them ends leaves it
    // out again.
    if (m_model.busy() || m_model.planning()) {
        auto* progress = new BusyBar(bar);
        progress->setObjectName("progress");
        progress->setFixedSize(60, 8);
        row->addWidget(progress);
    }
    row->addStretch(1);
    auto* toggle = new PillButton(inDetail ? tr("Zpět na souhrn") : tr("Všechny nálezy"), bar);
    toggle->setObjectName(inDetail ? "back" : "allFindings");
    if (inDetail) toggle->setSymbol("chevron.left");
    connect(toggle, &QAbstractButton::clicked, this, [this, inDetail] { setDetail(!inDetail); });
    row->addWidget(toggle);
    return bar;
}

QWidget* SmartView::summary() {
    auto* view = new QWidget(this);
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(24, 20, 24, 26);
    column->setSpacing(8);
    column->addWidget(toolbar(false));
    column->addStretch(1);
    column->addWidget(
        centred(textLabel(tr("Hotovo, tady je, co jsem našel"), systemFont(28, QFont::Bold), Theme::text(), view)));
    column->addWidget(centred(textLabel(tr("Projdi si nálezy, odškrtni, co chceš nechat, a pak uklidíme."),
                                        bodyFont(), Theme::textSecondary(), view)));
    column->addWidget(new Notices(m_model, view));
    column->addStretch(1);

    const Model::SelectedFindings chosen = m_model.selectedFindings();
    // Each broken startup item counts one, and missing full disk access one more: 2 broken items
    // without access give 3 in the warning colour, none with access gives OK in the success
    // colour. The detail line and the button's target look at access first, so with both troubles
    // the card names the access and leads to the overview.
    const int suspicious = m_model.brokenStartup() + (m_model.hasFDA() ? 0 : 1);
    const auto old = oldFiles(m_model.storage(), m_model.now());
    std::optional<std::int64_t> oldBytes;
    // Three outcomes reach the folder card: without a map oldBytes stays absent and shows as a
    // dash, a map with no old files gives 0 bytes, and otherwise the sizes are summed.
    if (old) {
        oldBytes = 0;
        for (const StorageItem& item : *old) *oldBytes += item.bytes;
    }
    const std::vector<CardContent> cards{
        {SmartArt::Kind::disk, tr("Úklid"), tr("Nepotřebné soubory"), splitSize(totalBytes(m_model.findings())),
         Theme::text(), tr("Vybráno %1").arg(byteText(chosen.bytes)), Section::clean},
        {SmartArt::Kind::shield, tr("Bezpečí"), tr("Spouštěné položky a oprávnění"),
         {suspicious > 0 ? QString::number(suspicious) : tr("OK"), QString()},
         suspicious > 0 ? Theme::warning() : Theme::success(),
         !m_model.hasFDA()             ? tr("Chybí plný přístup k disku")
         : m_model.brokenStartup() > 0 ? tr("Položky bez programu")
                                       : tr("Nic podezřelého"),
         m_model.hasFDA() ? Section::startup : Section::overview},
        {SmartArt::Kind::folder, tr("Velké a staré soubory"), tr("Přes rok beze změny"), splitSize(oldBytes),
         Theme::text(), old ? tr("%1 souborů").arg(old->size()) : tr("Disk zatím není prozkoumaný"),
         Section::storage},
    };
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    for (const CardContent& content : cards) {
        auto* card = new QWidget(view);
        card->setObjectName("card");
        auto* stack = new QVBoxLayout(card);
        stack->setSpacing(3);
        stack->addWidget(new SmartArt(content.art, card), 0, Qt::AlignHCenter);
        stack->addSpacing(8);
        stack->addWidget(centred(textLabel(content.title, systemFont(16, QFont::DemiBold), Theme::text(), card)));
        stack->addWidget(centred(textLabel(content.subtitle, bodyFont(), Theme::textSecondary(), card)));
        stack->addWidget(new ValueLine(content.value.first, systemFont(52, QFont::Thin), content.valueColor,
                                       content.value.second, systemFont(15, QFont::Medium), Theme::text(), card));
        auto* detailText = centred(textLabel(content.detail, captionFont(), Theme::textSecondary(), card));
        detailText->setObjectName("detail");
        stack->addWidget(detailText);
        stack->addSpacing(6);
        auto* review = new PillButton(tr("Projít…"), card);
        // The buttons outlive the local cards vector, so the handler copies target instead of
        // referring to content.
        connect(review, &QAbstractButton::clicked, this,
                [this, target = content.target] { m_model.setSection(target); });
        stack->addWidget(review, 0, Qt::AlignHCenter);
        // The same stretch shares spare width evenly, and AlignTop lets a card keep its own height
        // when a neighbour's text wraps onto more lines.
        row->addWidget(card, 1, Qt::AlignTop);
    }
    column->addLayout(row);
    // The junk card's nothing and the greyed button below say why, when it is the disk.
    if (const QString note = unmarkedNote(m_model.findings()); !note.isEmpty()) {
        auto* unmarked = centred(textLabel(note, captionFont(), Theme::textSecondary(), view));
        unmarked->setObjectName("unmarkedDisks");
        column->addWidget(unmarked);
    }
    column->addStretch(1);
    auto* tidy = new RoundButton(m_model.planning() ? tr("Připravuji") : tr("Uklidit"), view);
    tidy->setObjectName("tidy");
    // Needs a selection, and neither a scan nor planning under way, so a second click cannot start
    // another plan once planning is reported.
    tidy->setEnabled(chosen.count > 0 && !m_model.busy() && !m_model.planning());
    connect(tidy, &QAbstractButton::clicked, this, [this] { (void)m_model.prepareClean(); });
    column->addWidget(tidy, 0, Qt::AlignHCenter);
    return view;
}

QWidget* SmartView::detail() {
    auto* view = new QWidget(this);
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);
    column->addWidget(toolbar(true));
    column->addWidget(textLabel(tr("Chytrý sken"), largeTitleFont(), Theme::text(), view));
    column->addWidget(new Notices(m_model, view));

    auto* card = new Card(4, view);
    auto* scroll = new QScrollArea(card);
    // Lets the content follow the viewport's width, so the rows span the card; otherwise it would
    // keep its own size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(scroll);
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(10, 6, 10, 6);
    scroll->setWidget(content);
    content->setAutoFillBackground(false);  // setWidget() turned it on; the card shows through
    card->body()->addWidget(scroll);
    column->addWidget(card, 1);

    // Appends to the end of list, so the order of calls is the order on screen. It captures locals
    // by reference and must not be kept beyond this method. The texts take the stretch, which
    // pushes the size and buttons to the right edge.
    const auto addRow = [&](const QString& title, const QString& subtitle, std::int64_t bytes,
                            std::vector<QPushButton*> buttons) {
        auto* row = new QHBoxLayout;
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(textLabel(title, bodyFont(), Theme::text(), content));
        if (!subtitle.isEmpty()) texts->addWidget(textLabel(subtitle, captionFont(), Theme::textSecondary(), content));
        row->addLayout(texts, 1);
        row->addWidget(bytesLabel(bytes, content));
        for (QPushButton* button : buttons) row->addWidget(button);
        list->addLayout(row);
    };
    // The action runs after detail() has returned, so it may capture this and copies, but no
    // locals by reference. auto takes a lambda of whatever type the caller passes.
    const auto button = [&](const QString& text, const char* name, bool enabled, auto action) {
        auto* result = new QPushButton(text, content);
        result->setObjectName(name);
        result->setEnabled(enabled);
        connect(result, &QPushButton::clicked, this, action);
        return result;
    };

    // The page is rebuilt on every change of the Model: the selection's figures
    // are the Model's own, and the review is counted by index, never by path.
    const Model::SelectedFindings chosen = m_model.selectedFindings();
    std::int64_t reviewCount = 0;
    std::int64_t reviewBytes = 0;
    for (std::size_t i = 0; i < m_model.findings().size(); ++i) {
        const Finding& finding = m_model.findings()[i];
        // A selected review finding is left out, as it belongs to the selection's row. The index
        // must be the finding's place in findings(), for that is what isFindingSelected() is asked
        // about.
        if (finding.level != Level::review || m_model.isFindingSelected(i)) continue;
        ++reviewCount;
        reviewBytes += finding.measurement.bytes;
    }
    const bool busy = m_model.busy();
    list->addWidget(sectionHeader(tr("Nepotřebná data"), content));
    addRow(tr("Vybráno k odklizení"),
           tr("%1 položek. Cache a logy do karantény na 30 dní, ostatní do koše.").arg(chosen.count),
           chosen.bytes,
           {button(tr("Upravit výběr"), "editSelection", true, [this] { m_model.setSection(Section::clean); }),
            button(m_model.planning() ? tr("Připravuji…") : tr("Odklidit…"), "tidyUp",
                   chosen.count > 0 && !busy && !m_model.planning(), [this] { (void)m_model.prepareClean(); })});
    // With nothing left to look through, the row is absent instead of showing zero.
    if (reviewCount > 0)
        addRow(tr("Ke kontrole"),
               tr("%1 položek, které si máš nejdřív prohlédnout. Nejsou vybrané.").arg(reviewCount),
               reviewBytes,
               {button(tr("Prohlédnout"), "inspect", true, [this] { m_model.setSection(Section::clean); })});
    // An absent Trash is treated like an empty one: 0 items, 0 bytes and a disabled button.
    const std::size_t trashCount = m_model.trash() ? m_model.trash()->items.size() : 0;
    const Model::Progress& emptying = m_model.emptyProgress();
    addRow(tr("Koš tohoto Macu"),
           emptying ? tr("Mažu trvale %1 z %2").arg(QString::number(emptying->first), QString::number(emptying->second))
                    : tr("%1 položek. Koš iCloud Drive (%2) vysypeš ve Finderu.")
                          .arg(QString::number(trashCount), QString::number(m_model.cloudTrash())),
           m_model.trash() ? m_model.trash()->bytes() : 0,
           {button(tr("Vyprázdnit…"), "emptyTrash", !busy && trashCount > 0,
                   [this] { m_model.setConfirmTrash(true); })});

    list->addWidget(sectionHeader(tr("Dlouho neotevřené aplikace (přes 180 dní)"), content));
    if (m_model.unused().empty())
        list->addWidget(textLabel(tr("Žádné jsem nenašel."), bodyFont(), Theme::textSecondary(), content));
    for (const UnusedApp& app : m_model.unused()) {
        const QString date = dayText(app.lastUsed);
        // app refers into the Model's list, which may have changed by the time of a click, so the
        // handler keeps its own copy of the path.
        addRow(QString::fromStdString(app.name()), tr("Naposledy otevřená %1").arg(date), app.bytes,
               {button(tr("Ve Finderu"), "reveal", true, [this, path = app.path] { m_model.workspace().reveal(path); })});
    }

    list->addWidget(sectionHeader(tr("Běžící aplikace (paměť přibližně)"), content));
    for (const RunningApp& app : m_model.apps())
        addRow(QString::fromStdString(app.name), QString(), app.bytes,
               {button(tr("Ukončit…"), "quit", true, [this, app] {
                   // The application is set before the confirmation is raised, so whatever reacts
                   // to the flag finds it in place. The handler holds a copy of app, independent
                   // of later changes to the list.
                   m_model.setQuitting(app);
                   m_model.setConfirmQuit(true);
               })});
    // Takes up the leftover height, so a short list stays at the top instead of spreading its
    // rows.
    list->addStretch(1);
    return view;
}

} // namespace velmora
