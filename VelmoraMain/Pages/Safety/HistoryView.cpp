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
      m_loading(textLabel(tr("Načítám historii…"), bodyFont(), Theme::textSecondary())),
      m_empty(textLabel(tr("V karanténě ani v koši nic odloženého není."), bodyFont(), Theme::textSecondary())),
      m_header(new QWidget),
      m_summary(textLabel(QString(), bodyFont(), Theme::text(), m_header)),
      m_progress(textLabel(QString(), bodyFont(), Theme::textSecondary(), m_header)),
      m_deleteAll(new QPushButton(tr("Smazat vše trvale…"), m_header)),
      m_rows(new HistoryRows(model, this)),
      m_list(new RowListView) {
    addContent(new Notices(model));
    addContent(m_loading);
    addContent(m_empty);

    auto* header = new QHBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(m_summary, 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(m_progress, 0, Qt::AlignVCenter);
    header->addWidget(m_deleteAll, 0, Qt::AlignVCenter);
    addContent(m_header);
    m_list->setObjectName(QStringLiteral("history"));
    // Every row has the same height, so the view measures one row, not 50,000, whenever rows come or go.
    m_list->setUniformItemSizes(true);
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
        if (field == F::stored || field == F::busy) refresh();
        if (field == F::historyLoading) m_loading->setVisible(m_model.historyLoading());
        if (field == F::purgeProgress) showProgress();
        // Whatever changed on the disk meanwhile shows once the check is back.
        // Not while an operation runs: the answer would be out of date at
        // once, and during a purge of 50,000 items the check competed with
        // it for the disk and built a second list of them.
        if ((field == F::busy || field == F::message || field == F::error) && !m_model.busy()) recheck();
    });
    refresh();
    showProgress();
    recheck();
}

bool HistoryView::loadingTextShown() const { return !m_loading->isHidden(); }
bool HistoryView::emptyTextShown() const { return !m_empty->isHidden(); }
bool HistoryView::headerShown() const { return !m_header->isHidden(); }
QString HistoryView::headerText() const { return m_summary->text(); }
QString HistoryView::progressText() const { return m_progress->isHidden() ? QString() : m_progress->text(); }

void HistoryView::recheck() {
    // Before the history is known there is nothing to check again: its first check is on its way.
    if (!m_model.stored()) return;
    QCoro::Task<> checking = m_model.recheckStored();
    (void)checking;  // runs on by itself on the main thread
}

void HistoryView::showProgress() {
    const Model::Progress& progress = m_model.purgeProgress();
    m_progress->setVisible(progress.has_value());
    if (progress)
        m_progress->setText(tr("Mažu trvale %1 z %2").arg(QString::number(progress->first), QString::number(progress->second)));
}

void HistoryView::refresh() {
    m_deleteAll->setEnabled(!m_model.busy());
    const bool known = m_model.stored() != nullptr;
    m_loading->setVisible(m_model.historyLoading());
    static const RecordList kNone = shareRecords({});
    const RecordList& shown = known ? m_model.stored() : kNone;
    const std::vector<LogRecord>& stored = *shown;
    int quarantined = 0;
    int trashed = 0;
    std::int64_t bytes = 0;
    for (const LogRecord& record : stored) {
        (record.destination == Destination::quarantine ? quarantined : trashed) += 1;
        bytes += record.bytes;
    }
    m_empty->setVisible(known && stored.empty());
    m_header->setVisible(!stored.empty());
    m_summary->setText(tr("Odloženo: %1 v karanténě, %2 v koši, %3")
                           .arg(QString::number(quarantined), QString::number(trashed), byteText(bytes)));
    m_rows->setRecords(shown);
}

} // namespace velmora
