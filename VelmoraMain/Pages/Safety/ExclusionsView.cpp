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
      m_damage(new SymbolNote("exclamationmark.triangle", Theme::warning(), bodyFont(), m_damaged)),
      m_list(new CardList) {
    QLabel* explanation = textLabel(
        tr("Co je tady, se už nikdy nenabídne ke smazání. Přidáš to v Čištění pravým tlačítkem → Nikdy nemazat."),
        bodyFont(), Theme::text());
    explanation->setWordWrap(true);
    addContent(explanation);
    addContent(new Notices(model));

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
        if (field == Model::Field::exclusionsDamage) refreshDamage();
    });
    refresh();
    refreshDamage();
}

void ExclusionsView::refreshDamage() {
    const std::optional<QString>& damage = m_model.exclusionsDamage();
    m_damaged->setVisible(damage.has_value());
    m_damage->setText(damage ? *damage + QLatin1Char('\n') +
                                   tr("Dokud je poškozený, nic neprohledám ani nesmažu. Odložím ho vedle pod "
                                      "jménem, které říká, že je poškozený (nic se neztratí), a začneš s novým, "
                                      "prázdným seznamem.")
                             : QString());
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
