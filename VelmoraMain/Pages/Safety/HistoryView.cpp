#include "Pages/Safety/HistoryView.h"

#include "Controls/ByteText.h"
#include "Controls/Fonts.h"
#include "Controls/Notices.h"
#include "Model/Model.h"
#include "Pages/Safety/CardList.h"
#include "Pages/Safety/HistoryStatus.h"
#include "Controls/TextLabel.h"
#include "Controls/DateText.h"
#include "Support/PathText.h"
#include "Theme/Theme.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>


namespace velmora {
namespace {

} // namespace

HistoryView::HistoryView(Model& model, QWidget* parent)
    : Page(tr("Historie"), parent),
      m_model(model),
      m_empty(textLabel(tr("V karanténě ani v koši nic odloženého není."), bodyFont(), Theme::textSecondary())),
      m_header(new QWidget),
      m_summary(textLabel(QString(), bodyFont(), Theme::text(), m_header)),
      m_deleteAll(new QPushButton(tr("Smazat vše trvale…"), m_header)),
      m_list(new CardList) {
    addContent(new Notices(model));
    addContent(m_empty);

    auto* header = new QHBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(m_summary, 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(m_deleteAll, 0, Qt::AlignVCenter);
    addContent(m_header);
    addContent(m_list, 1);

    connect(m_deleteAll, &QAbstractButton::clicked, this, [this] {
        // Exactly the records the header counts, as they were drawn.
        m_model.setPurgingAll(m_shown);
        if (!m_model.confirmPurgeAll()) m_model.setConfirmPurgeAll(true);
    });
    connect(&m_model, &Model::changed, this, [this](Model::Field field) {
        using F = Model::Field;
        if (field == F::history || field == F::busy || field == F::message || field == F::error) refresh();
    });
    refresh();
}

bool HistoryView::emptyTextShown() const { return !m_empty->isHidden(); }
bool HistoryView::headerShown() const { return !m_header->isHidden(); }
QString HistoryView::headerText() const { return m_summary->text(); }

void HistoryView::refresh() {
    std::vector<LogRecord> stored = m_model.storedRecords();
    int quarantined = 0;
    int trashed = 0;
    std::int64_t bytes = 0;
    for (const LogRecord& record : stored) {
        (record.destination == Destination::quarantine ? quarantined : trashed) += 1;
        bytes += record.bytes;
    }
    m_empty->setVisible(stored.empty());
    m_header->setVisible(!stored.empty());
    m_summary->setText(tr("Odloženo: %1 v karanténě, %2 v koši, %3").arg(quarantined).arg(trashed).arg(byteText(bytes)));
    m_deleteAll->setEnabled(!m_model.busy());

    if (stored == m_shown) return;
    m_shown = std::move(stored);
    std::vector<QWidget*> rows;
    rows.reserve(m_shown.size());
    for (const LogRecord& record : m_shown) rows.push_back(makeRow(record));
    m_list->setRows(rows);
}

QWidget* HistoryView::makeRow(const LogRecord& record) {
    auto* row = new QWidget;
    row->setToolTip(QString::fromStdString(record.originalPath));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(10, 6, 10, 6);
    line->setSpacing(10);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(textLabel(QString::fromStdString(lastPathComponent(record.originalPath)), bodyFont(),
                               Theme::text(), row));
    const QString detail = dateTimeText(record.date) + QStringLiteral(" · ") + historyStatus(record) +
                           QStringLiteral(" · ") + byteText(record.bytes);
    texts->addWidget(textLabel(detail, captionFont(), Theme::textSecondary(), row));
    line->addLayout(texts);
    line->addStretch(1);

    auto* restore = new QPushButton(tr("Obnovit"), row);
    restore->setObjectName(QStringLiteral("restore"));
    connect(restore, &QAbstractButton::clicked, this, [this, record] {
        QCoro::Task<> restoring = m_model.restore(record);
        (void)restoring;  // runs on by itself on the main thread
    });
    auto* purge = new QPushButton(tr("Smazat trvale…"), row);
    purge->setObjectName(QStringLiteral("purge"));
    connect(purge, &QAbstractButton::clicked, this, [this, record] {
        m_model.setPurging(record);
        if (!m_model.confirmPurge()) m_model.setConfirmPurge(true);
    });
    line->addWidget(restore, 0, Qt::AlignVCenter);
    line->addWidget(purge, 0, Qt::AlignVCenter);
    return row;
}

} // namespace velmora
