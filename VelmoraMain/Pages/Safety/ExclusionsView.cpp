#include "Pages/Safety/ExclusionsView.h"

#include "Controls/Fonts.h"
#include "Controls/KeyboardFocus.h"
#include "Controls/Notices.h"
#include "Model/Model.h"
#include "Pages/Apps/SymbolNote.h"
#include "Pages/Safety/CardList.h"
#include "Controls/TextLabel.h"
#include "Theme/Theme.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

ExclusionsView::ExclusionsView(Model& model, QWidget* parent)
    : Page(tr("Výjimky"), parent),
      m_model(model),
      m_damaged(new QWidget),
      m_notices(new Notices(model)),
      m_damage(new SymbolNote("exclamationmark.triangle", Theme::warning(), bodyFont(), m_damaged)),
      m_list(new CardList) {
    QLabel* explanation = textLabel(
        tr("Co je tady, se už nikdy nenabídne ke smazání. Přidáš to v Čištění pravým tlačítkem → Nikdy nemazat."),
        bodyFont(), Theme::text());
    explanation->setWordWrap(true);
    addContent(explanation);
    addContent(m_notices);

    auto* damagedBody = new QVBoxLayout(m_damaged);
    damagedBody->setContentsMargins(0, 0, 0, 0);
    damagedBody->setSpacing(8);
    m_damage->setWordWrap(true);
    damagedBody->addWidget(m_damage);
    auto* setAside = new QPushButton(tr("Odložit a začít nový seznam"), m_damaged);
    setAside->setObjectName(QStringLiteral("setAside"));
    connect(setAside, &QAbstractButton::clicked, this, [this] {
        QCoro::Task<> settingAside = m_model.setAsideExclusions();
        (void)settingAside;  // runs on by itself on the main thread
    });
    damagedBody->addWidget(setAside, 0, Qt::AlignLeft);
    addContent(m_damaged);

    addContent(m_list, 1);
    connect(&m_model, &Model::changed, this, [this](Model::Field field) {
        if (field == Model::Field::exclusions) refresh();
        if (field == Model::Field::exclusionsDamage || field == Model::Field::core) refreshDamage();
    });
    refresh();
    refreshDamage();
}

void ExclusionsView::refreshDamage() {
    const std::optional<QString>& damage = m_model.exclusionsDamage();
    m_damaged->setVisible(damage.has_value());
    // Every other page's banner names the damage and sends the user here;
    // here the note says it, and the banner would only repeat it.
    m_notices->withholdErrorsSaying(damage);
    if (!damage) {
        m_damage->setText(QString());
        return;
    }
    // Every step that builds an engine reads the list first and stops. An
    // engine built before the damage keeps the list as it read it then, and
    // the quarantine and the Trash are no matter of the list at all.
    const QString holds =
        m_model.core() ? tr("Dokud ho nejde použít, nic nového neprohledám. Dál platí seznam níž, jak jsem ho naposledy "
                            "přečetl, a v Historii jde dál obnovovat i trvale mazat, co je v karanténě nebo v koši.")
                       : tr("Dokud ho nejde použít, nic neprohledám ani nesmažu, ani v Historii.");
    m_damage->setText(*damage + QLatin1Char('\n') + holds + QLatin1Char(' ') +
                      tr("Odložím ho vedle pod jiným jménem (nic se neztratí) a začneš s novým, prázdným seznamem."));
}

void ExclusionsView::refresh() {
    if (m_drawn && m_model.exclusions() == m_shown) return;
    m_drawn = true;
    m_shown = m_model.exclusions();
    std::vector<QWidget*> rows;
    for (const std::string& path : m_shown) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(10, 6, 10, 6);
        line->setSpacing(10);
        QLabel* text = textLabel(QString::fromStdString(path), bodyFont(), Theme::text(), row);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->addWidget(text, 0, Qt::AlignVCenter);
        line->addStretch(1);
        auto* remove = new QPushButton(tr("Odebrat"), row);
        remove->setObjectName(QStringLiteral("remove"));
        markDiscardsWork(remove);
        connect(remove, &QAbstractButton::clicked, this, [this, path] {
            QCoro::Task<> removing = m_model.removeExclusion(path);
            (void)removing;  // runs on by itself on the main thread
        });
        line->addWidget(remove, 0, Qt::AlignVCenter);
        rows.push_back(row);
    }
    m_list->setRows(rows);
}

} // namespace velmora
