/*
 * Builds the leftovers page once and then follows the Model. The buttons only start Model
 * operations, and their results come back through Model::changed, which calls the matching refresh
 * function. refreshTools() derives the state of the tool row from the found files, the ticked
 * paths and the busy flag; refreshHeldBack() writes the note about applications without an
 * identifier. The list is not refreshed here, because its FileRows model listens to the Model
 * itself.
 */
#include "Pages/Apps/OrphansView.h"

#include "Controls/Card.h"
#include "Controls/Fonts.h"
#include "Controls/HomeRelative.h"
#include "Controls/Notices.h"
#include "Controls/Page.h"
#include "Controls/PrimaryButton.h"
#include "Controls/RowList.h"
#include "Controls/TextLabel.h"
#include "Pages/Apps/FileRows.h"
#include "Pages/Apps/SymbolNote.h"
#include "Support/PathText.h"
#include "Theme/Theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {
namespace {

// The name the applications page lists a bundle by: its file name without ".app".
QString listedName(const std::string& bundle) {
    QString name = QString::fromStdString(lastPathComponent(bundle));
    // "Foo.app" becomes "Foo"; a name without that ending stays whole.
    if (name.endsWith(QStringLiteral(".app"))) name.chop(4);
    return name;
}

} // namespace

OrphansView::OrphansView(Model& model, QWidget* parent)
    : QWidget(parent),
      m_model(model),
      m_find(new QPushButton(tr("Najít zbytky"), this)),
      m_spinner(new QProgressBar(this)),
      m_all(new QCheckBox(tr("Označit vše"), this)),
      m_remove(new PrimaryButton(tr("Odstranit vybrané…"), this)),
      m_heldBack(new SymbolNote("exclamationmark.triangle", Theme::warning(), bodyFont(), this)),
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
    // An equal minimum and maximum make Qt show a moving busy bar instead of a percentage.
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
    m_heldBack->setObjectName(QStringLiteral("heldBack"));
    m_heldBack->setWordWrap(true);
    page->addContent(m_heldBack);

    m_list->setObjectName(QStringLiteral("orphans"));
    // A view does not take ownership of its delegate or model, so both get the list as parent and
    // are deleted with it.
    m_list->setItemDelegate(new FileRowPainter(m_list));
    m_list->setModel(new FileRows(m_model, FileRows::List::orphans, m_list));
    page->addContent(rowListCard(m_list, this), 1);

    connect(m_find, &QPushButton::clicked, this, [this] { (void)m_model.loadApps(); });
    // Uses clicked, which setChecked() does not send, so only the user's own click rewrites the
    // ticks. Unticking stores an empty set, which clears every tick at once.
    connect(m_all, &QCheckBox::clicked, this,
            [this](bool on) { m_model.setSelectedOrphans(on ? allFilePaths() : Model::Paths{}); });
    connect(m_remove, &QAbstractButton::clicked, this, [this] { (void)m_model.removeOrphans(); });
    connect(&m_model, &Model::changed, this, [this](Model::Field field) {
        if (field == Model::Field::orphans || field == Model::Field::selectedOrphans || field == Model::Field::busy)
            refreshTools();
        if (field == Model::Field::unidentifiedApps) refreshHeldBack();
    });
    // Model::changed tells only of later changes, so the present state is read once by hand.
    // Loading comes last, when the connections are in place to hear what it reports.
    refreshTools();
    refreshHeldBack();
    if (m_model.installed().empty()) (void)m_model.loadApps();
}

Model::Paths OrphansView::allFilePaths() const {
    Model::Paths paths;
    for (const Orphan& group : m_model.orphans())
        for (const RelatedFile& file : group.files) paths.insert(file.path);
    return paths;
}

void OrphansView::refreshTools() {
    // Qt moves the keyboard focus away from a control that gets disabled, so leave() must run
    // before the setEnabled() calls below and arrive() after them.
    m_keys.leave(*this);
    const bool busy = m_model.busy();
    const Model::Paths all = allFilePaths();
    const auto& chosen = m_model.selectedOrphans();
    m_find->setEnabled(!busy);
    m_spinner->setVisible(busy);
    // Setting the box from code would send its signals as though its state had been switched; they
    // are held back until the function ends.
    const QSignalBlocker quiet(m_all);
    // std::ranges::includes needs both sets sorted in the same order. It is true only when each
    // found file is ticked: with a and b found, ticking a alone leaves the box clear. It is also
    // true for an empty second set, so no files at all has to be ruled out first.
    m_all->setChecked(!all.empty() && std::ranges::includes(chosen, all));
    m_all->setEnabled(!all.empty() && !busy);
    m_remove->setEnabled(!chosen.empty() && !busy);
    m_keys.arrive(*this, !busy);
}

void OrphansView::refreshHeldBack() {
    const std::vector<std::string>& bundles = m_model.unidentifiedApps();
    m_heldBack->setVisible(!bundles.empty());
    QStringList names, places;
    for (const std::string& bundle : bundles) {
        names << QStringLiteral("„%1“").arg(listedName(bundle));
        places << homeRelative(bundle, m_model.home());
    }
    // The plural sentence is picked for an empty list too, but the text set below is then empty
    // and the note hidden.
    const QString sentence =
        bundles.size() == 1
            ? tr("Zbytky zatím nenabízím: u aplikace %1 nejde zjistit identifikátor, takže kterýkoli soubor "
                 "v Knihovně může patřit jí. Až ji opravíš nebo odstraníš, hledej znovu.")
            : tr("Zbytky zatím nenabízím: u aplikací %1 nejde zjistit identifikátor, takže kterýkoli soubor "
                 "v Knihovně může patřit jim. Až je opravíš nebo odstraníš, hledej znovu.");
    // The quoted names go into the sentence, separated by commas; the places follow beneath it,
    // one a line and in the same order, so the first name belongs to the first place.
    m_heldBack->setText(bundles.empty() ? QString()
                                        : sentence.arg(names.join(QStringLiteral(", "))) + QLatin1Char('\n') +
                                              places.join(QLatin1Char('\n')));
}

QWidget* makeOrphansView(Model& model, QWidget* parent) { return new OrphansView(model, parent); }

} // namespace velmora
