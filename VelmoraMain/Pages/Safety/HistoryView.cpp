#include "Pages/Safety/HistoryView.h"

#include "Controls/ByteText.h"
#include "Controls/Fonts.h"
#include "Controls/Notices.h"
#include "Model/Model.h"
#include "Controls/Card.h"
#include "Controls/RowList.h"
#include "Pages/Safety/HistoryRows.h"
#include "Controls/TextLabel.h"
#include "Theme/Theme.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>


namespace velmora {

HistoryView::HistoryView(Model& model, QWidget* parent)
    : Page(tr("Historie"), parent),
      m_model(model),
      m_empty(textLabel(tr("V karanténě ani v koši nic odloženého není."), bodyFont(), Theme::textSecondary())),
      m_header(new QWidget),
      m_summary(textLabel(QString(), bodyFont(), Theme::text(), m_header)),
      m_deleteAll(new QPushButton(tr("Smazat vše trvale…"), m_header)),
      m_rows(new HistoryRows(model, this)),
      m_list(new RowListView) {
    addContent(new Notices(model));
    addContent(m_empty);

    auto* header = new QHBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(m_summary, 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(m_deleteAll, 0, Qt::AlignVCenter);
    addContent(m_header);
    m_list->setObjectName(QStringLiteral("history"));
    m_list->setItemDelegate(new HistoryRowPainter(m_list));
    m_list->setModel(m_rows);
    addContent(rowListCard(m_list, this), 1);

    connect(m_deleteAll, &QAbstractButton::clicked, this, [this] {
        // Exactly the records the header counts, as they were drawn.
        m_model.setPurgingAll(m_rows->records());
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
    m_summary->setText(tr("Odloženo: %1 v karanténě, %2 v koši, %3")
                           .arg(QString::number(quarantined), QString::number(trashed), byteText(bytes)));
    m_deleteAll->setEnabled(!m_model.busy());
    m_rows->setRecords(std::move(stored));
}

} // namespace velmora
